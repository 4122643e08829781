"""End-to-end tests of tools/sweep against the built programs.

Usage: sweep_test.py --sweep TOOLS/SWEEP --programs BUILD/bin [unittest arguments]
"""

import argparse
import csv
import importlib.machinery
import importlib.util
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

SWEEP = None
PROGRAM_DIR = None

HEADER = "                   \t\tVersion1\tVersion2\tVersion3\tVersion4"
ROW = re.compile(r"Numero de hilos: (\d+)" + r"\t\t(\d+\.\d{3})" * 4)
PROGRAMS = ("smooth1", "smooth2", "smooth3", "smooth4")


def run_sweep(build, output, *options, **popen):
    command = [sys.executable, SWEEP, "--build", build, "--output", output, "--picture", "20x12",
               "--repetitions", "1", *options]
    return subprocess.run(command, capture_output=True, text=True, **popen)


class TinySweep(unittest.TestCase):
    """Two thread counts and one repetition on a 20 x 12 picture."""

    @classmethod
    def setUpClass(cls):
        cls.output = Path(tempfile.mkdtemp(prefix="sweep-test-"))
        cls.result = run_sweep(PROGRAM_DIR.parent, cls.output, "--threads", "1,2")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.output)

    def setUp(self):
        self.assertEqual(self.result.returncode, 0, self.result.stderr)

    def table(self):
        lines = self.result.stdout.splitlines()
        self.assertEqual(lines.count(HEADER), 1)
        start = lines.index(HEADER) + 1
        return [ROW.fullmatch(line) for line in lines[start:start + 2]]

    def test_prints_the_environment_before_the_table(self):
        stdout = self.result.stdout
        self.assertTrue(stdout.startswith("Environment\n"))
        for item in ("Processor:", "Compiler:", "OpenMP:", "runtime lib", "Build type:",
                     "20 x 12 pixels", "Repetitions:   1"):
            self.assertIn(item, stdout[:stdout.index(HEADER)])

    def test_table_has_the_header_once_and_one_row_per_thread_count(self):
        rows = self.table()
        self.assertTrue(all(rows), self.result.stdout)
        self.assertEqual([row[1] for row in rows], ["1", "2"])

    def test_csv_holds_every_recorded_run_with_the_tables_times(self):
        with (self.output / "runs.csv").open(newline="") as file:
            records = list(csv.DictReader(file))
        self.assertEqual(list(records[0]), ["build", "program", "threads", "repetition", "seconds"])
        self.assertEqual(sorted((r["program"], r["threads"], r["repetition"]) for r in records),
                         [(program, threads, "1") for program in PROGRAMS for threads in ("1", "2")])
        # With one repetition the table's medians are the recorded times.
        table = {row[1]: row.groups()[1:] for row in self.table()}
        for record in records:
            self.assertEqual(record["build"], PROGRAM_DIR.parent.name)
            self.assertEqual(record["seconds"],
                             table[record["threads"]][PROGRAMS.index(record["program"])])

    def test_summary_gives_every_cell_its_speed_up_and_the_regions_of_each_version(self):
        summary = (self.output / "summary.md").read_text()
        cells = {}
        for line in summary.splitlines():
            columns = [column.strip() for column in line.strip("|").split("|")]
            if len(columns) == 9 and re.fullmatch(r"Version\d", columns[0]):
                cells[columns[0], int(columns[1])] = columns[2:]
        self.assertEqual(sorted(cells), [(f"Version{v}", t) for v in "1234" for t in (1, 2)])
        for version in ("Version1", "Version2", "Version3", "Version4"):
            runs, median, low, high, speed_up, efficiency, per_region = cells[version, 2]
            self.assertEqual((runs, low, high), ("1", median, median))
            one_thread = float(cells[version, 1][1])
            if one_thread > 0 and float(median) > 0:
                self.assertEqual(speed_up, f"{one_thread / float(median):.2f}")
                self.assertEqual(cells[version, 1][4:6], ["1.00", "100 %"])
            self.assertEqual(per_region == "", version == "Version4")
        # Counted by hand for 12 rows of 20 pixels: the window heights are
        # 9, 10, 11, 12 (six times), 11, 10, 9, summing to 132.
        for program, regions in (("smooth1", "13,200"), ("smooth2", "1,200"), ("smooth3", "60"),
                                 ("smooth4", "5")):
            self.assertRegex(summary, rf"\| {program} \| {regions} \|")

    def test_draws_the_plots_or_says_why_not(self):
        if shutil.which("gnuplot"):
            self.assertTrue((self.output / "sweep.png").read_bytes().startswith(b"\x89PNG"))
            self.assertIn("<svg", (self.output / "sweep.svg").read_text())
        else:
            self.assertIn("No plots: gnuplot is not installed", self.result.stdout)


def load_sweep():
    sys.dont_write_bytecode = True  # no __pycache__ beside the script in the source tree
    loader = importlib.machinery.SourceFileLoader("sweep", SWEEP)
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader("sweep", loader))
    loader.exec_module(module)
    return module


class RegionCounts(unittest.TestCase):
    def test_regions_per_run_follow_the_clipped_window_heights(self):
        regions = load_sweep().REGIONS
        # (cols, rows): regions of smooth1 to smooth4, counted by hand. Up to
        # 9 rows every window spans the whole height.
        cases = {
            (1, 1): (5, 5, 5, 5),
            (20, 6): (5 * 20 * 6 * 6, 5 * 6 * 20, 5 * 6, 5),
            (7, 9): (5 * 7 * 81, 5 * 9 * 7, 5 * 9, 5),
            (240, 180): (3_585_600, 216_000, 900, 5),
        }
        for (cols, rows), expected in cases.items():
            with self.subTest(cols=cols, rows=rows):
                self.assertEqual(tuple(regions[program][0](rows, cols) for program in PROGRAMS), expected)


FAKE_SMOOTH2 = """\
#!{python}
# Runs the real smooth2 and, at two threads, spoils what FAKE_FAULT names.
import os
import subprocess
import sys
import time
from pathlib import Path

result = subprocess.run([{real!r}], capture_output=True)
output = result.stdout
fault = os.environ.get("FAKE_FAULT") if os.environ["OMP_NUM_THREADS"] == "2" else None
if fault == "status":
    sys.exit(3)
if fault == "shape":
    output += b"\\n"
if fault == "picture":
    picture = Path("zelbo-fil.ppm")
    items = picture.read_bytes().split()
    red = 4 + 3 * (2 * int(items[1]) + 3)  # row 2, column 3
    items[red] = str((int(items[red]) + 1) % 256).encode()
    picture.write_bytes(b" ".join(items) + b"\\n")
if fault == "hang":
    Path(os.environ["FAKE_MARKER"]).write_text(str(os.getpid()))
    time.sleep(600)
sys.stdout.buffer.write(output)
sys.exit(result.returncode)
"""


class FakeBuild:
    """A build folder whose smooth2 misbehaves at two threads as FAKE_FAULT says."""

    def __init__(self, root):
        self.folder = root / "fake"
        bin_dir = self.folder / "bin"
        bin_dir.mkdir(parents=True)
        for name in ("smooth1", "smooth3", "smooth4", "make-picture"):
            (bin_dir / name).symlink_to(PROGRAM_DIR / name)
        fake = bin_dir / "smooth2"
        fake.write_text(FAKE_SMOOTH2.format(python=sys.executable, real=str(PROGRAM_DIR / "smooth2")))
        fake.chmod(0o755)


class FailedChecks(unittest.TestCase):
    def test_a_failed_check_stops_the_sweep_naming_the_program_and_thread_count(self):
        faults = [
            ("picture", r"smooth2 at 2 threads \(fake, repetition 1/1\) wrote a picture that differs "
                        r"from smooth4's at one thread: first differing pixel at row 2, column 3"),
            ("status", r"smooth2 at 2 threads \(fake, repetition 1/1\) exited with status 3"),
            ("shape", r"smooth2 at 2 threads \(fake, repetition 1/1\) printed an unexpected output"),
        ]
        with tempfile.TemporaryDirectory() as root:
            build = FakeBuild(Path(root))
            for fault, message in faults:
                with self.subTest(fault=fault):
                    result = run_sweep(build.folder, Path(root) / fault, "--threads", "1,2",
                                       env=dict(os.environ, FAKE_FAULT=fault))
                    self.assertEqual(result.returncode, 1)
                    self.assertRegex(result.stderr, r"(?m)^sweep: " + message)
                    self.assertNotIn(HEADER, result.stdout)


class Interruption(unittest.TestCase):
    def test_an_interrupt_ends_the_running_program_and_prints_what_was_done(self):
        with tempfile.TemporaryDirectory() as root:
            build = FakeBuild(Path(root))
            marker = Path(root) / "running"
            command = [sys.executable, SWEEP, "--build", build.folder, "--output", Path(root) / "out",
                       "--picture", "20x12", "--repetitions", "1", "--threads", "1,2"]
            sweep = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                     env=dict(os.environ, FAKE_FAULT="hang", FAKE_MARKER=str(marker)))
            # Waits for the hanging run itself, however slow the machine: CTest's timeout is the
            # only deadline.
            while not marker.exists() and sweep.poll() is None:
                time.sleep(0.05)
            if not marker.exists():
                self.fail(f"the sweep ended before smooth2 at two threads: {sweep.communicate()[1]}")
            sweep.send_signal(signal.SIGINT)
            stdout, stderr = sweep.communicate()

            self.assertEqual(sweep.returncode, 130, stderr)
            self.assertIn("sweep: interrupted after 5 of 8 recorded runs", stderr)
            with self.assertRaises(ProcessLookupError):
                os.kill(int(marker.read_text()), 0)
            # The row of one thread, done in full, and the first cell of two threads.
            self.assertRegex(stdout, r"Numero de hilos: 1" + r"\t\t\d+\.\d{3}" * 4 + r"\n")
            self.assertRegex(stdout, r"Numero de hilos: 2\t\t\d+\.\d{3}\t\t-\t\t-\t\t-\n")
            with (Path(root) / "out" / "runs.csv").open(newline="") as file:
                self.assertEqual(len(list(csv.DictReader(file))), 5)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--sweep", required=True)
    parser.add_argument("--programs", required=True, type=Path)
    options, rest = parser.parse_known_args()
    SWEEP = options.sweep
    PROGRAM_DIR = options.programs.resolve()
    unittest.main(argv=[sys.argv[0], *rest])
