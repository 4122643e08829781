"""Tests of tools/sweep and tools/sweep-report against the built programs.

Usage: sweep_test.py --sweep TOOLS/SWEEP --build BUILD [unittest arguments]
"""

import argparse
import csv
import json
import math
import os
import random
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
BUILD = None

def table_programs():
    """The programs of the table's columns, in their order, as the build record names them."""
    record = json.loads((BUILD / "suite.json").read_text())
    return [entry["name"] for entry in load_package().record.table_programs(record)]


def row_pattern():
    return re.compile(r"Numero de hilos: (\d+)" + r"\t\t(\d+\.\d{3})" * len(table_programs()))


def measuring_probes(**variables):
    """The environment with variables set, for a sweep whose probes measure, where a test checks
    them: the other tests' sweeps take the probes' canned results (the fixture's stand-ins)."""
    environment = {name: value for name, value in os.environ.items() if name != load_package().record.PROBES_HOOK}
    return {**environment, **variables}


def report_tool():
    return Path(SWEEP).with_name("sweep-report")


def run_sweep(build, output, *options, **popen):
    command = [sys.executable, SWEEP, "--build", build, "--output", output, "--picture", "20x12",
               "--repetitions", "1", *options]
    return subprocess.run(command, capture_output=True, text=True, **popen)


def run_report(*arguments, **popen):
    return subprocess.run([sys.executable, report_tool(), *map(str, arguments)], capture_output=True,
                          text=True, **popen)


def header():
    return json.loads((BUILD / "suite.json").read_text())["header"]


def load_package():
    """The tools' package, beside the sweep's command."""
    sys.dont_write_bytecode = True  # no __pycache__ in the source tree
    sys.path.insert(0, str(Path(SWEEP).parent))
    import sweeplib.cli
    import sweeplib.model
    import sweeplib.sweep
    return sweeplib


class Model(unittest.TestCase):
    def test_busiest_threads_share_follows_the_work_shared_loops(self):
        model = load_package().model
        # (loop, rows, cols, threads): the busiest thread's part of the one-thread work. A window of
        # radius 8 spans 9 to 17 taps; 17 taps on 16 threads still leave 2 to one thread.
        cases = {
            ("output_rows", 180, 240, 1): 1.0,
            ("output_rows", 180, 240, 16): 12 / 180,
            ("output_columns", 180, 240, 7): 35 / 240,
            ("window_rows", 1, 50, 16): 1.0,
            ("window_rows", 40, 1, 16): (16 + 2 * 24) / (2 * (9 + 10 + 11 + 12 + 13 + 14 + 15 + 16) + 24 * 17),
            ("window_columns", 12, 3, 2): (2 + 2 + 2) / 9,
        }
        for (loop, rows, cols, threads), expected in cases.items():
            with self.subTest(loop=loop, rows=rows, cols=cols, threads=threads):
                lengths = model.loop_lengths(json.loads((BUILD / "suite.json").read_text())["shared_loops"][loop],
                                             rows, cols, 8)
                self.assertAlmostEqual(model.share_factor(lengths, threads), expected)

    def test_expected_time_adds_the_regions_cost_to_the_work_left(self):
        model = load_package().model
        record = {"passes": 5, "radius": 8,
                  "shared_loops": json.loads((BUILD / "suite.json").read_text())["shared_loops"]}
        entry = {"version": 3, "regions_per_pass": "rows", "region_kind": "plain",
                 "shared_loop": "output_columns"}
        picture = {"rows": 10, "cols": 100}
        costs = {("b", "plain", 1): 1e-6, ("b", "plain", 4): 5e-6}
        parts = {"speeds": [1.0] * 4, "team_speeds": {}, "copy_back": 0.0, "setup": 0.0}
        # 50 regions; one thread: 0.01 s, 50 us of it in regions; four threads take 25 of 100 columns.
        cell = model.explain_cell(record, entry, picture, {1: 0.01}, costs, "b", 4, parts)
        self.assertEqual(cell["regions"], 50)
        self.assertAlmostEqual(cell["regions_time"], 250e-6)
        self.assertAlmostEqual(cell["work"], (0.01 - 50e-6) / 4)
        self.assertAlmostEqual(cell["expected"], 250e-6 + (0.01 - 50e-6) / 4)
        self.assertIsNone(model.explain_cell(record, entry, picture, {1: 0.01}, costs, "b", 2, parts))
        self.assertIsNone(model.explain_cell(record, entry, picture, {}, costs, "b", 4, parts))


class Pinning(unittest.TestCase):
    def test_the_users_own_placement_wins_and_is_shown(self):
        package = load_package()
        # (options, environment): what every run gets set, and words the environment block shows.
        cases = [
            ([], {}, {"OMP_PROC_BIND": "close", "OMP_PLACES": "cores"}, "OMP_PROC_BIND=close (the sweep's default)"),
            ([], {"OMP_PROC_BIND": "spread"}, {"OMP_PLACES": "cores"}, "OMP_PROC_BIND=spread (yours)"),
            (["--places", "threads"], {"OMP_PLACES": "sockets"}, {"OMP_PROC_BIND": "close", "OMP_PLACES": "threads"},
             "OMP_PLACES=threads (--places)"),
            (["--no-pin"], {}, {}, "none: --no-pin leaves placement to the runtime"),
            (["--no-pin"], {"OMP_PLACES": "cores"}, {}, "OMP_PLACES=cores (yours)"),
        ]
        for options, environment, expected, shown in cases:
            with self.subTest(options=options, environment=environment):
                saved = {name: os.environ.pop(name, None) for name in ("OMP_PROC_BIND", "OMP_PLACES")}
                os.environ.update(environment)
                try:
                    settings, words = package.sweep.per_run_settings(
                        package.cli.parse_sweep_args(["--build", str(BUILD), *options]))
                finally:
                    for name, value in saved.items():
                        os.environ.pop(name, None)
                        if value is not None:
                            os.environ[name] = value
                self.assertEqual(settings, expected)
                self.assertIn(shown, words)


class TinySweep(unittest.TestCase):
    """Two thread counts and one repetition on a 20 x 12 picture."""

    @classmethod
    def setUpClass(cls):
        cls.root = Path(tempfile.mkdtemp(prefix="sweep-test-"))
        cls.output = cls.root / "out"
        cls.result = run_sweep(BUILD, cls.output, "--threads", "1,2")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root)

    def setUp(self):
        self.assertEqual(self.result.returncode, 0, self.result.stderr)

    def table(self, stdout):
        lines = stdout.splitlines()
        self.assertEqual(lines.count(header()), 1)
        start = lines.index(header()) + 1
        return [row_pattern().fullmatch(line) for line in lines[start:start + 2]]

    def test_prints_the_environment_before_the_table(self):
        stdout = self.result.stdout
        self.assertTrue(stdout.startswith("Environment\n"))
        before = stdout[:stdout.index(header())]
        for item in ("Host:", "Processor:", "Compiler:", "OpenMP:", "Build type:", "20 x 12 pixels",
                     "Repetitions:   1", "OMP_PROC_BIND=close (the sweep's default)"):
            self.assertIn(item, before)

    def test_table_has_the_header_once_and_one_row_per_thread_count(self):
        rows = self.table(self.result.stdout)
        self.assertTrue(all(rows), self.result.stdout)
        self.assertEqual([row[1] for row in rows], ["1", "2"])

    def test_csv_and_record_hold_every_recorded_run_with_the_tables_times(self):
        with (self.output / "runs.csv").open(newline="") as file:
            records = [record for record in csv.DictReader(file) if record["kind"] == "run"]
        result = json.loads((self.output / "result.json").read_text())
        programs = table_programs()
        self.assertEqual(sorted((r["program"], r["threads"], r["repetition"]) for r in records),
                         [(program, threads, "1") for program in sorted(programs) for threads in ("1", "2")])
        self.assertEqual(len(result["runs"]), len(records))
        self.assertEqual(result["series"][0]["picture"]["cols"], 20)
        self.assertEqual(result["builds"][0]["record"]["programs"],
                         json.loads((BUILD / "suite.json").read_text())["programs"])
        # With one repetition the table's medians are the recorded times.
        table = {row[1]: row.groups()[1:] for row in self.table(self.result.stdout)}
        for record in records:
            self.assertEqual(record["build"], BUILD.name)
            self.assertEqual(record["printed"], table[record["threads"]][programs.index(record["program"])])
            self.assertRegex(record["seconds"], r"^\d+\.\d{9}$")
            self.assertLessEqual(abs(float(record["seconds"]) - float(record["printed"])), 0.0005 + 1e-9)

    def test_a_copied_folder_reports_again_to_the_same_table_summary_and_plot_data(self):
        copy = self.root / "copy"
        shutil.copytree(self.output, copy)
        for name in ("summary.md", "sweep.dat", "sweep.png", "sweep.svg"):
            (copy / name).unlink(missing_ok=True)
        again = run_report(copy)
        self.assertEqual(again.returncode, 0, again.stderr)
        self.assertEqual([row[0] for row in self.table(again.stdout)],
                         [row[0] for row in self.table(self.result.stdout)])
        for name in ("summary.md", "sweep.dat", "sweep.gp"):
            if (self.output / name).exists():
                self.assertEqual((copy / name).read_text(), (self.output / name).read_text(), name)

    def test_summary_explains_every_cell(self):
        summary = (self.output / "summary.md").read_text()
        cells = {}
        for line in summary.splitlines():
            columns = [column.strip() for column in line.strip("|").split("|")]
            if len(columns) == 19 and re.fullmatch(r"Version\d", columns[0]):
                cells[columns[0], int(columns[1])] = columns[2:]
        record = json.loads((BUILD / "suite.json").read_text())
        versions = sorted(entry["version"] for entry in load_package().record.table_programs(record))
        self.assertEqual(sorted(cells), [(f"Version{v}", t) for v in versions for t in (1, 2)])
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


class Report(unittest.TestCase):
    """sweep-report on folders made from one tiny sweep."""

    @classmethod
    def setUpClass(cls):
        cls.root = Path(tempfile.mkdtemp(prefix="sweep-report-test-"))
        cls.first = cls.root / "first"
        made = run_sweep(BUILD, cls.first, "--threads", "1,2", "--programs", "smooth3,smooth4")
        assert made.returncode == 0, made.stderr

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root)

    def copy(self, name, change):
        folder = self.root / name
        shutil.rmtree(folder, ignore_errors=True)
        shutil.copytree(self.first, folder)
        result = json.loads((folder / "result.json").read_text())
        change(result)
        (folder / "result.json").write_text(json.dumps(result))
        return folder

    def test_two_folders_report_side_by_side_named_by_host(self):
        second = self.copy("second", lambda result: result["machine"].update(host="other-node"))
        together = self.root / "together"
        result = run_report(self.first, second, "--output", together)
        self.assertEqual(result.returncode, 0, result.stderr)
        host = json.loads((self.first / "result.json").read_text())["machine"]["host"]
        summary = (together / "summary.md").read_text()
        self.assertIn(f"| | {host} | other-node |", summary)
        self.assertIn("| Processor |", summary)
        self.assertRegex(summary, rf"\| Series \| Version \| Threads \| {host} {BUILD.name} \| "
                                  rf"other-node {BUILD.name} \|")
        self.assertEqual(result.stdout.count(header()), 2)

    def test_a_series_whose_pictures_differ_is_left_out_of_the_comparison_and_named(self):
        def with_large(host, cols, rows):
            def change(result):
                result["machine"]["host"] = host
                chosen = result["series"][0]
                result["series"].append({**chosen, "name": "large", "picture": {
                    **chosen["picture"], "cols": cols, "rows": rows, "sha256": host * 16}})
                result["runs"] += [{**run, "series": "large"} for run in result["runs"]]
            return change

        first, second = self.copy("a", with_large("aaaa", 40, 30)), self.copy("b", with_large("bbbb", 50, 40))
        together = self.root / "partly"
        result = run_report(first, second, "--output", together)
        self.assertEqual(result.returncode, 0, result.stderr)
        line = f"not compared: the large series ran on different pictures ({first} 40 x 30, {second} 50 x 40)"
        self.assertIn(f"\n{line}\n", result.stdout)
        summary = (together / "summary.md").read_text()
        self.assertIn(line, summary)
        # Each folder still gets its own table of the large series; the medians side by side don't.
        for title in (f"aaaa {BUILD.name}, large picture 40 x 30:", f"bbbb {BUILD.name}, large picture 50 x 40:"):
            self.assertIn(title, result.stdout)
        side_by_side = summary[summary.index("## Medians side by side"):]
        self.assertIn("| chosen | Version3 | 1 |", side_by_side)
        self.assertNotIn("| large |", side_by_side)
        if (together / "sweep.dat").exists():
            self.assertNotIn(" large ", (together / "sweep.dat").read_text())

    def test_refusals_name_what_is_wrong(self):
        picture = self.copy("picture", lambda result: result["series"][0]["picture"].update(sha256="0" * 64))
        sha256 = json.loads((self.first / "result.json").read_text())["series"][0]["picture"]["sha256"]

        def rename_series(result):
            result["series"][0]["name"] = "bundled"
            result["series"][0]["picture"]["sha256"] = "1" * 64
            for run in result["runs"]:
                run["series"] = "bundled"

        disjoint = self.copy("disjoint", rename_series)
        older = self.copy("older", lambda result: [entry.pop("region_kind")
                                                   for entry in result["builds"][0]["record"]["programs"]])
        (self.root / "empty").mkdir(exist_ok=True)
        cases = [
            ((self.first, picture, "--output", self.root / "x"),
             rf"nothing to compare in {self.first}, {picture}: the chosen series ran on different pictures "
             rf"\({self.first} 20 x 12, sha256 {sha256[:12]}, {picture} 20 x 12, sha256 000000000000\)"),
            ((self.first, disjoint, "--output", self.root / "x"),
             rf"nothing to compare in {self.first}, {disjoint}: they ran no series on the same picture"),
            ((self.root / "empty",), rf"no result.json in {self.root / 'empty'}"),
            ((older,), rf"{older / 'result.json'}: builds\[0\]\.record\.programs\[\d\]: 'region_kind' is a required "
                       "property"),
            ((self.first, self.first / "result.json"), "several folders need --output"),
        ]
        for arguments, message in cases:
            with self.subTest(message=message):
                result = run_report(*arguments)
                self.assertNotEqual(result.returncode, 0)
                self.assertRegex(result.stderr, message)
                self.assertNotIn("Traceback", result.stderr)

    def test_a_failing_gnuplot_fails_the_report_and_leaves_no_picture_and_no_listing_of_one(self):
        folder = self.copy("no-plot", lambda result: None)
        fake_bin = self.root / "fake-gnuplot"
        fake_bin.mkdir(exist_ok=True)
        gnuplot = fake_bin / "gnuplot"
        # Writes a truncated picture under the name it was told, then fails.
        gnuplot.write_text("#!/bin/sh\nname=$(sed -n 's/^do for \\[picture in \"\\([^ ]*\\) .*/\\1/p')\n"
                           "printf x > \"$name\"\necho 'gnuplot: out of luck' >&2\nexit 1\n")
        gnuplot.chmod(0o755)
        result = run_report(folder, env=dict(os.environ, PATH=f"{fake_bin}:{os.environ['PATH']}"))
        self.assertEqual((result.returncode, result.stderr),
                         (1, "sweep-report: no plots: gnuplot failed: gnuplot: out of luck\n"))
        self.assertIn("No plot: gnuplot failed: gnuplot: out of luck.", (folder / "summary.md").read_text())
        self.assertEqual(sorted(path.name for path in folder.iterdir() if path.suffix in (".png", ".svg")
                                or "drawing" in path.name), [])
        listed = result.stdout.splitlines()[-1]
        self.assertNotIn("sweep.png", listed)
        for name in listed.split(": ", 1)[1].split(", "):
            self.assertTrue((folder / name).exists(), name)


FAKE_SMOOTH2 = """\
#!{python}
# Runs the real smooth2 and, at two threads, spoils what FAKE_FAULT names: its picture, its parts
# (short of the time once) or its end (it hangs).
import os
import re
import subprocess
import sys
import time
from pathlib import Path

result = subprocess.run([{real!r}], capture_output=True)
output = result.stdout
fault = os.environ.get("FAKE_FAULT") if os.environ["OMP_NUM_THREADS"] == "2" else None
# Parts short of the time in the first instrumented run only, as a run that lost its core outside the
# call has them.
if fault == "parts short once" and not Path("short").exists() and os.environ.get("SMOOTHING_REPORT_PARTS"):
    Path("short").touch()
    output = re.sub(rb"=(\\d+\\.\\d+)", lambda part: b"=%.9f" % (float(part[1]) / 10), output)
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
    """A folder of links to the real build whose smooth2 misbehaves at two threads as FAKE_FAULT
    says: the sweep runs the programs of the folder it is given."""

    def __init__(self, root):
        self.folder = root / "fake"
        self.bin = self.folder / "bin"
        self.bin.mkdir(parents=True)
        (self.folder / "suite.json").symlink_to(BUILD / "suite.json")
        for program in (BUILD / "bin").iterdir():
            if program.name != "smooth2":
                (self.bin / program.name).symlink_to(program)
        fake = self.bin / "smooth2"
        fake.write_text(FAKE_SMOOTH2.format(python=sys.executable, real=str(BUILD / "bin" / "smooth2")))
        fake.chmod(0o755)


class CopiedBuild(unittest.TestCase):
    """A build folder copied elsewhere runs its own programs, not those its record names by path."""

    def copy_build(self, root):
        copy = root / "build-before"
        shutil.copytree(BUILD / "bin", copy / "bin", symlinks=True)
        shutil.copyfile(BUILD / "suite.json", copy / "suite.json")
        return copy

    def test_the_copys_own_programs_run_and_are_named(self):
        with tempfile.TemporaryDirectory() as root:
            copy = self.copy_build(Path(root))

            def replace_smooth3():
                (copy / "bin" / "smooth3").rename(copy / "bin" / "smooth3-real")
                fake = copy / "bin" / "smooth3"
                fake.write_text(FAKE_SMOOTH2.format(python=sys.executable, real=str(copy / "bin" / "smooth3-real")))
                fake.chmod(0o755)

            cases = [
                # Programs the sweep doesn't run are neither needed nor named.
                ("as copied less smooth1", lambda: (copy / "bin" / "smooth1").unlink(), 0, None),
                ("smooth3 spoils its picture", replace_smooth3, 1,
                 r"smooth3 at 2 threads \(build-before, chosen picture, repetition 1/1\) wrote a picture that "
                 r"differs from the reference run's"),
                ("smooth4 removed", lambda: (copy / "bin" / "smooth4").unlink(), 1,
                 rf"no {copy / 'bin' / 'smooth4'}: build the suite first"),
            ]
            for name, change, status, message in cases:
                with self.subTest(name):
                    change()
                    output = Path(root) / name.replace(" ", "-")
                    result = run_sweep(copy, output, "--threads", "1,2", "--programs", "smooth3,smooth4",
                                       env=measuring_probes(FAKE_FAULT="picture"))
                    self.assertEqual(result.returncode, status, result.stderr)
                    if message:
                        self.assertRegex(result.stderr.splitlines()[-1], r"^sweep: " + message)
                        continue
                    # The outermost version's program runs too: its picture is the reference.
                    ran = [*dict.fromkeys(["smooth3", "smooth4", table_programs()[-1]]), "make-picture",
                           "window-path", "region-cost", "model-parts", "core-pairs"]
                    self.assertIn(f"  Programs:      {copy / 'bin'}/ ({', '.join(ran)})\n", result.stdout)
                    ran_from = json.loads((output / "result.json").read_text())["builds"][0]["ran_from"]
                    self.assertEqual(ran_from, {name: str(copy / "bin" / name) for name in ran})


FAKE_TIMES = """\
#!{python}
# Runs the real program and prints, in place of its time (its cell and its filter's time line),
# the next of its times, in turn; an instrumented run the time the next timed run will print.
import os
import re
import subprocess
import sys
from pathlib import Path

result = subprocess.run([{real!r}], capture_output=True)
counter = Path({counter!r})
run = int(counter.read_text()) if counter.exists() else 0
if not os.environ.get("SMOOTHING_REPORT_PARTS"):
    counter.write_text(str(run + 1))
times = {times!r}
seconds = float(times[run % len(times)])
output = re.sub(rb"\\d+\\.\\d{{3}}", f"{{seconds:.3f}}".encode(), result.stdout, count=1)
output = re.sub(rb"Tiempo del filtro: \\S+", f"Tiempo del filtro: {{seconds:.9f}}".encode(), output)
# Nothing taken from its threads, and the parts of an instrumented run scaled to add up to that time.
output = re.sub(rb"(cpu\\d+)=\\d+\\.\\d{{9}}", rb"\\1=0.000000000", output)
parts = [float(part) for part in re.findall(rb"=(\\d+\\.\\d{{9}})", output)]
scale = seconds / max(sum(parts), 1e-9)
output = re.sub(rb"=(\\d+\\.\\d{{9}})", lambda part: f"={{float(part[1]) * scale:.9f}}".encode(), output)
sys.stdout.buffer.write(output)
sys.exit(result.returncode)
"""


def build_of_links(root, times=None):
    """A folder of links to the real build, whose programs named in times print those times in
    turn instead of their own."""
    folder = root / "fake"
    (folder / "bin").mkdir(parents=True)
    (folder / "suite.json").symlink_to(BUILD / "suite.json")
    for program in (BUILD / "bin").iterdir():
        if program.name not in (times or {}):
            (folder / "bin" / program.name).symlink_to(program)
    for name, printed in (times or {}).items():
        fake = folder / "bin" / name
        fake.write_text(FAKE_TIMES.format(python=sys.executable, real=str(BUILD / "bin" / name),
                                          counter=f"{name}-runs", times=printed))
        fake.chmod(0o755)
    return folder


class Verdicts(unittest.TestCase):
    def test_an_aa_sweep_names_no_difference_and_a_planted_slow_down_is_found_slower(self):
        # Three copies of the build, run interleaved, whose smooth3 and smooth4 print times drawn from
        # one law (3 % spread about 0.1 s, a fixed seed) in place of their own, the third's 1.2
        # times as long: the real programs run and are checked, only their times are planted.
        draw = random.Random(26)

        def law(factor=1.0):
            return [f"{factor * 0.1 * math.exp(draw.gauss(0, 0.03)):.9f}" for _ in range(40)]

        with tempfile.TemporaryDirectory() as root:
            root = Path(root)
            folders = {name: build_of_links(root / name, {"smooth3": law(factor), "smooth4": law(factor)})
                       for name, factor in (("a", 1.0), ("copy", 1.0), ("slow", 1.2))}
            output = root / "out"
            result = subprocess.run([sys.executable, SWEEP, *(f"--build={name}={folder}" for name, folder in folders.items()),
                                     "--output", output, "--picture", "20x12", "--threads", "1,2",
                                     "--programs", "smooth3,smooth4"], capture_output=True, text=True)
            self.assertEqual(result.returncode, 0, result.stderr[-3000:])
            verdicts = json.loads((output / "result.json").read_text())["verdicts"]
            # Per other build: 2 versions at 2 thread counts, and each version pooled.
            self.assertEqual(sorted({(verdict["build"], verdict["baseline"]) for verdict in verdicts}),
                             [("copy", "a"), ("slow", "a")])
            self.assertEqual(len(verdicts), 12)
            for verdict in verdicts:
                with self.subTest(build=verdict["build"], version=verdict["version"], threads=verdict["threads"]):
                    low, high = verdict["interval"]
                    if verdict["build"] == "copy":
                        self.assertIn(verdict["verdict"], ("the same", "undecided"))
                        self.assertTrue(low <= 1 <= high, verdict)
                    else:
                        self.assertEqual(verdict["verdict"], "slower")
                        self.assertTrue(low <= 1.2 <= high, verdict)
            self.assertNotRegex(result.stdout.split("\nAgainst a:\n")[1].split("\nslow, ")[0], "faster|slower")
            self.assertRegex(result.stdout, r"\nslow, chosen, Version4: \d+ % slower \(\d+-\d+ %\) pooled over "
                                            r"1-2 threads; \d+(-\d+)? % slower \(\d+-\d+ %\) at 1-2 threads\n")


class AdaptiveRepetitions(unittest.TestCase):
    def test_each_cell_runs_until_its_interval_is_narrow_and_then_drops_out(self):
        # smooth4's steady time is narrow at the fewest runs of a 98 % interval of its median (7);
        # smooth3's, 0.1 and 0.2 in turn, never is, and its quick runs reach the most runs before
        # their 5 s.
        with tempfile.TemporaryDirectory() as root:
            build = build_of_links(Path(root), {"smooth3": ["0.100", "0.200"], "smooth4": ["0.100"]})
            output = Path(root) / "out"
            result = subprocess.run([sys.executable, SWEEP, "--build", build, "--output", output, "--picture", "20x12",
                                     "--threads", "1,2", "--programs", "smooth3,smooth4"],
                                    capture_output=True, text=True)
            self.assertEqual(result.returncode, 0, result.stderr)
            recorded = json.loads((output / "result.json").read_text())
            runs = recorded["runs"]
            counts = {}
            for run in runs:
                counts[run["program"], run["threads"]] = counts.get((run["program"], run["threads"]), 0) + 1
            self.assertEqual(counts[("smooth4", 1)], 7)
            self.assertEqual(counts[("smooth4", 2)], 7)
            for threads in (1, 2):
                self.assertGreater(counts[("smooth3", threads)], 7)
                # Rounds interleave the programs until smooth4 is done; smooth3 goes on alone.
                order = [(run["program"], run["repetition"]) for run in runs if run["threads"] == threads]
                self.assertEqual(order[:14], [(name, repetition) for repetition in range(1, 8)
                                              for name in ("smooth3", "smooth4")])
                self.assertEqual(order[14:], [("smooth3", repetition)
                                              for repetition in range(8, counts[("smooth3", threads)] + 1)])
            self.assertEqual(recorded["options"]["repetitions"], "auto")
            flags = {(cell["program"], cell["threads"]): cell["flag"] for cell in recorded["cells"]}
            self.assertEqual(flags, {("smooth3", 1): "wide", ("smooth3", 2): "wide",
                                     ("smooth4", 1): None, ("smooth4", 2): None})
            self.assertIn("Repetitions:   auto: 6 to 20 per cell", result.stdout)


def sweep_history(build, *options, env=None):
    """A sweep of build into its history of sweeps, which returns in the second after the one it
    ended in: a sweep's start is recorded to the second, and a baseline is the last by its start."""
    made = subprocess.run([sys.executable, SWEEP, "--build", build, "--picture", "20x12", "--threads", "1",
                           "--programs", "smooth4", "--repetitions", "2", *options], capture_output=True, text=True,
                          env=env)
    time.sleep(1 - time.time() % 1)
    return made


def newest(history):
    """The newest sweep's folder and result."""
    folder = (history / "latest").resolve()
    return folder, json.loads((folder / "result.json").read_text())


class History(unittest.TestCase):
    def test_a_sweep_runs_the_programs_its_baseline_kept_beside_its_own_or_recalls_its_figures(self):
        with tempfile.TemporaryDirectory() as root:
            build = build_of_links(Path(root))
            history = build / "sweep"
            sweeps = [sweep_history(build) for _ in range(2)]
            for made in sweeps:
                self.assertEqual(made.returncode, 0, made.stderr)
            first, second = sorted(path for path in history.iterdir() if path.name[0].isdigit())
            self.assertRegex(first.name, r"^\d{4}-\d\d-\d\dT\d\d-\d\d-\d\d-20x12")
            self.assertEqual(os.readlink(history / "latest"), second.name)
            # Each sweep keeps its programs, a copy of its own of each content, stored once.
            for folder in (first, second):
                kept_build = json.loads((folder / "result.json").read_text())["builds"][0]
                kept = kept_build["kept"]
                self.assertEqual(sorted(kept), sorted(Path(path).name for path in kept_build["ran_from"].values()))
                self.assertEqual((folder / "bin" / "smooth4").read_bytes(),
                                 (history / "programs" / kept["smooth4"]).read_bytes())
                self.assertEqual((folder / "bin" / "smooth4").stat().st_nlink, 1)
            self.assertEqual(len(list((history / "programs").iterdir())), len(kept))
            self.assertIsNone(json.loads((first / "result.json").read_text())["baseline"])
            # The second ran the first's programs as a build of its own, interleaved with its own.
            result = json.loads((second / "result.json").read_text())
            self.assertEqual(result["baseline"], {"folder": f"../{first.name}", "build": "before", "recalled": None})
            self.assertEqual([(one["label"], one["folder"]) for one in result["builds"]],
                             [("fake", str(build)), ("before", str(first))])
            self.assertEqual(result["builds"][1]["ran_from"]["smooth4"], str(first / "bin" / "smooth4"))
            self.assertEqual([run["build"] for run in result["runs"]], ["fake", "before"] * 2)
            self.assertIn(f"Baseline: {first} (the last sweep of this build under the same conditions on this "
                          "picture; its programs run again here as the build before, interleaved", sweeps[1].stdout)
            summary = (second / "summary.md").read_text()
            self.assertIn("\n## Against before\n", summary)
            self.assertIn(f"Before is the sweep {first}, whose programs, kept there, ran again in this sweep "
                          "interleaved with fake's: the verdicts compare programs measured together: byte for byte "
                          "the same programs", summary)
            # The history's folder and its latest report the newest sweep again, as the sweep did.
            for folder in (history, history / "latest"):
                (second / "summary.md").unlink()
                again = run_report(folder)
                self.assertEqual(again.returncode, 0, again.stderr)
                self.assertEqual((second / "summary.md").read_text(), summary)
            # --no-baseline leaves the comparison out.
            alone = sweep_history(build, "--no-baseline")
            self.assertEqual(alone.returncode, 0, alone.stderr)
            third, result = newest(history)
            self.assertIsNone(result["baseline"])
            self.assertNotIn("## Against", (third / "summary.md").read_text())
            # Programs gone: the figures are recalled, side by side without a verdict.
            shutil.rmtree(third / "bin")
            recalled = sweep_history(build)
            self.assertEqual(recalled.returncode, 0, recalled.stderr)
            fourth, result = newest(history)
            self.assertEqual(result["baseline"], {"folder": f"../{third.name}", "build": None,
                                                  "recalled": f"its programs are gone ({third / 'bin' / 'smooth4'})"})
            self.assertEqual(len(result["builds"]), 1)
            summary = (fourth / "summary.md").read_text()
            self.assertIn(f"The figures of {third} are recalled (its programs are gone", summary)
            self.assertIn("side by side, without a verdict", summary)
            self.assertIn("## Medians side by side", summary)
            self.assertNotIn("## Against", summary)
            self.assertNotIn("verdicts", result)
            # --against names the sweep: here the first, whose programs are there.
            named = sweep_history(build, "--against", first)
            self.assertEqual(named.returncode, 0, named.stderr)
            self.assertEqual(newest(history)[1]["baseline"]["folder"], f"../{first.name}")
            self.assertIn(f"Baseline: {first} (named by --against; its programs run again", named.stdout)
            # A baseline that is gone or spoilt leaves the folder that names it reported alone; named by
            # --against, or beside several builds, it is refused.
            (third / "result.json").write_text("{")
            for options, message in (
                    (["--against", third], f"{third / 'result.json'} is not a sweep result: "),
                    (["--against", first, "--setting", "OMP_WAIT_POLICY=active", "--setting", "OMP_WAIT_POLICY=passive"],
                     "--against sets one build against an earlier sweep; this sweep sets several")):
                refused = sweep_history(build, *options)
                self.assertEqual(refused.returncode, 1)
                self.assertRegex(refused.stderr.splitlines()[-1], "^sweep: " + re.escape(message))
                self.assertNotIn("Traceback", refused.stderr)
            spoilt = run_report(fourth)
            self.assertEqual(spoilt.returncode, 0, spoilt.stderr)
            self.assertIn(f"the baseline can't be read ({third / 'result.json'} is not a sweep result", spoilt.stdout)
            shutil.rmtree(third)
            gone = run_report(fourth)
            self.assertEqual(gone.returncode, 0, gone.stderr)
            self.assertIn(f"the baseline {third} is gone: {fourth} is reported alone", gone.stdout)
            self.assertNotIn("## Medians side by side", (fourth / "summary.md").read_text())

    def test_a_change_since_the_baseline_is_measured_against_its_kept_programs(self):
        # smooth4 prints times drawn from one law (3 % spread about 0.1 s, a fixed seed), then is
        # "rebuilt" to take 1.2 times as long: the next sweep runs both, interleaved.
        draw = random.Random(26)

        def law(factor):
            return [f"{factor * 0.1 * math.exp(draw.gauss(0, 0.03)):.9f}" for _ in range(40)]

        with tempfile.TemporaryDirectory() as root:
            build = build_of_links(Path(root), {"smooth4": law(1.0)})
            options = ["--threads", "1,2", "--repetitions", "auto"]
            self.assertEqual(sweep_history(build, *options).returncode, 0)
            (build / "bin" / "smooth4").unlink()
            build_of_links(Path(root) / "rebuilt", {"smooth4": law(1.2)})
            shutil.move(Path(root) / "rebuilt" / "fake" / "bin" / "smooth4", build / "bin" / "smooth4")
            changed = sweep_history(build, *options)
            self.assertEqual(changed.returncode, 0, changed.stderr[-3000:])
            folder, result = newest(history := build / "sweep")
            self.assertEqual([one["label"] for one in result["builds"]], ["fake", "before"])
            for verdict in result["verdicts"]:
                with self.subTest(threads=verdict["threads"]):
                    self.assertEqual((verdict["build"], verdict["baseline"], verdict["verdict"]),
                                     ("fake", "before", "slower"))
                    self.assertTrue(verdict["interval"][0] <= 1.2 <= verdict["interval"][1], verdict)
            self.assertNotIn("byte for byte", (folder / "summary.md").read_text())
            self.assertEqual(len(list((history / "programs").iterdir())), len(result["builds"][0]["kept"]) + 1)

    def test_the_baseline_ran_under_the_same_conditions_and_is_the_last_by_its_recorded_start(self):
        with tempfile.TemporaryDirectory() as root:
            build = build_of_links(Path(root))
            history = build / "sweep"
            tokyo = dict(os.environ, TZ="Asia/Tokyo")
            self.assertEqual(sweep_history(build, env=tokyo).returncode, 0)
            tokyo_folder, _ = newest(history)
            # Later sweeps of UTC sort before the folder named in Tokyo's time, but started after it,
            # a second later at least, as starts are recorded to the second and a sweep here is quick.
            time.sleep(1 - time.time() % 1)
            for _ in range(2):
                later = sweep_history(build, env=dict(os.environ, TZ="UTC"))
                self.assertEqual(later.returncode, 0, later.stderr)
            second, result = newest(history)
            self.assertLess(second.name, tokyo_folder.name)
            first = (second / result["baseline"]["folder"]).resolve()
            self.assertNotEqual(first, tokyo_folder)
            self.assertEqual(json.loads((first / "result.json").read_text())["baseline"]["folder"],
                             f"../{tokyo_folder.name}")
            # Other conditions, no baseline.
            cases = [("another window path", ["--setting", "SMOOTHING_WINDOW_PATH=plain"], None),
                     ("passive waiting", [], dict(os.environ, OMP_WAIT_POLICY="active")),
                     ("unpinned", ["--no-pin"], None)]
            for name, options, env in cases:
                with self.subTest(name):
                    other = sweep_history(build, *options, env=env)
                    self.assertEqual(other.returncode, 0, other.stderr)
                    self.assertIn("Baseline: none (no earlier whole sweep of this build under the same conditions",
                                  other.stdout)
            # A spoilt earlier sweep is skipped in one line.
            swept = [json.loads((folder / "result.json").read_text()) for folder in history.iterdir()
                     if (folder / "result.json").is_file()]
            plain = next(result for result in swept if "SMOOTHING_WINDOW_PATH" in result["builds"][0]["settings"])
            self.assertEqual(plain["builds"][0]["window_path"], "plain")
            result = json.loads((second / "result.json").read_text())
            result["machine"]["load_average"]["start"] = []
            (second / "result.json").write_text(json.dumps(result))
            skipping = sweep_history(build, env=dict(os.environ, TZ="UTC"))
            self.assertEqual(skipping.returncode, 0, skipping.stderr)
            said = [line for line in skipping.stderr.splitlines() if line.startswith("sweep:")]
            self.assertEqual(len(said), 1, said)
            self.assertTrue(said[0].startswith(f"sweep: skipping an earlier sweep: {second / 'result.json'}: "
                                               "machine.load_average.start: [] "), said)
            self.assertEqual(newest(history)[1]["baseline"]["folder"], f"../{first.name}")

    def test_each_window_path_setting_is_recorded_as_it_ran_and_not_warned_of(self):
        best = subprocess.run([BUILD / "bin" / "window-path"], capture_output=True, text=True,
                              env={name: value for name, value in os.environ.items()
                                   if name != "SMOOTHING_WINDOW_PATH"}).stdout.strip()
        if best == "plain":
            self.skipTest("this processor runs no window path but the plain one")
        with tempfile.TemporaryDirectory() as root:
            output = Path(root) / "out"
            made = run_sweep(BUILD, output, "--threads", "1", "--programs", "smooth4", "--setting",
                             "SMOOTHING_WINDOW_PATH=plain", "--setting", f"SMOOTHING_WINDOW_PATH={best}")
            self.assertEqual(made.returncode, 0, made.stderr)
            self.assertNotIn("warning: --setting", made.stderr)
            builds = json.loads((output / "result.json").read_text())["builds"]
            self.assertEqual([(build["settings"]["SMOOTHING_WINDOW_PATH"], build["window_path"]) for build in builds],
                             [("plain", "plain"), (best, best)])

    def test_a_latest_that_is_no_link_is_refused_before_any_run_and_a_dangling_one_is_named(self):
        with tempfile.TemporaryDirectory() as root:
            build = build_of_links(Path(root))
            history = build / "sweep"
            self.assertEqual(sweep_history(build).returncode, 0)
            folder, _ = newest(history)
            (history / "latest").unlink()
            (history / "latest").mkdir()
            refused = sweep_history(build)
            self.assertEqual(refused.returncode, 1)
            self.assertEqual(refused.stderr, f"sweep: {history / 'latest'} is not a link to the newest sweep: move it "
                                             "away (it is replaced by a link when this sweep is written)\n")
            self.assertNotIn(header(), refused.stdout)
            (history / "latest").rmdir()
            (history / "latest").symlink_to("gone")
            for given in (history, history / "latest"):
                dangling = run_report(given)
                self.assertEqual(dangling.returncode, 1)
                self.assertEqual(dangling.stderr, f"sweep-report: {history / 'latest'} leads to gone, which holds no "
                                                  "sweep result\n")

    def test_an_interrupt_in_the_warm_up_with_a_baseline_records_nothing_and_leaves_latest(self):
        with tempfile.TemporaryDirectory() as root:
            build = FakeBuild(Path(root))
            history = build.folder / "sweep"
            options = ["--picture", "20x12", "--threads", "2", "--repetitions", "1", "--programs", "smooth2"]
            first = subprocess.run([sys.executable, SWEEP, "--build", build.folder, *options], capture_output=True,
                                   text=True)
            self.assertEqual(first.returncode, 0, first.stderr)
            before = sorted(history.iterdir())
            status, _, stderr = interrupted(self, [sys.executable, SWEEP, "--build", build.folder, *options],
                                            Path(root) / "running")
            self.assertEqual(status, 130, stderr)
            self.assertTrue(stderr.endswith("sweep: interrupted before the first recorded run: nothing is "
                                            "recorded\n"), stderr)
            self.assertNotIn("Traceback", stderr)
            self.assertEqual(sorted(history.iterdir()), before)


class FailedChecks(unittest.TestCase):
    """A run's checks, each fault's message, are the runner's unit tests' (runner_test.py FailedRuns);
    here a sweep that one fails, and one that runs an instrumented run again."""

    def test_a_failed_check_stops_the_sweep_naming_the_program_and_thread_count(self):
        with tempfile.TemporaryDirectory() as root:
            result = run_sweep(FakeBuild(Path(root)).folder, Path(root) / "out", "--threads", "1,2", "--programs",
                               "smooth2", env=dict(os.environ, FAKE_FAULT="picture"))
            self.assertEqual(result.returncode, 1)
            self.assertRegex(result.stderr, r"(?m)^sweep: smooth2 at 2 threads \(fake, chosen picture, repetition "
                                            r"1/1\) wrote a picture that differs from the reference run's: first "
                                            r"differing pixel at row 2, column 3")
            self.assertNotIn(header(), result.stdout)

    def test_an_instrumented_run_that_lost_its_core_outside_the_call_runs_again(self):
        with tempfile.TemporaryDirectory() as root:
            result = run_sweep(FakeBuild(Path(root)).folder, Path(root) / "out", "--threads", "1,2", "--programs",
                               "smooth2", env=dict(os.environ, FAKE_FAULT="parts short once"))
            self.assertEqual(result.returncode, 0, result.stderr[-3000:])
            self.assertIn(header(), result.stdout)


def without_region_cost(folder):
    """A folder of links to the build's programs whose record names no region-cost."""
    (folder / "bin").mkdir(parents=True)
    for program in (BUILD / "bin").iterdir():
        (folder / "bin" / program.name).symlink_to(program)
    record = json.loads((BUILD / "suite.json").read_text())
    del record["tools"]["region_cost"]
    (folder / "suite.json").write_text(json.dumps(record))
    return folder


class TeamSize(unittest.TestCase):
    def test_a_team_other_than_the_count_asked_for_stops_the_sweep(self):
        # (threads, environment, build): the exit status and the last line on standard error. Under
        # OMP_THREAD_LIMIT=1 the runtime gives region-cost's regions one thread, and without it
        # smooth3's, which its cell doesn't show; LLVM's libomp also warns on standard error, which
        # the line quotes after naming the smaller team.
        runtime_said = r"(; the OpenMP runtime said on standard error '.*')?$"
        cases = [
            ("1,4294967297", {}, "build", 2, r"4294967297 threads is more than an OpenMP runtime can honour: it reads "
                                             r"OMP_NUM_THREADS into a C int, at most 2147483647$"),
            ("1,2", {"OMP_THREAD_LIMIT": "1"}, "build", 1,
             r"^sweep: region-cost merge at 2 threads \(.*\) ran its regions with 1 thread instead of 2" + runtime_said),
            ("1,2", {"OMP_THREAD_LIMIT": "1"}, "without region-cost", 1,
             r"^sweep: smooth3 at 2 threads \(.*, chosen picture, repetition 1/1\) ran its regions with 1 "
             r"thread instead of 2" + runtime_said),
        ]
        with tempfile.TemporaryDirectory() as root:
            builds = {"build": BUILD, "without region-cost": without_region_cost(Path(root) / "no-region-cost")}
            for threads, environment, build, status, message in cases:
                with self.subTest(threads=threads, environment=environment, build=build):
                    result = run_sweep(builds[build], Path(root) / "out", "--threads", threads, "--programs",
                                       "smooth3,smooth4", env=measuring_probes(**environment))
                    self.assertEqual(result.returncode, status, result.stderr)
                    self.assertRegex(result.stderr.splitlines()[-1], message)
                    self.assertNotIn(header(), result.stdout)


class FullOutput(unittest.TestCase):
    def test_standard_output_that_takes_nothing_ends_with_status_4_and_one_line(self):
        lost = "cannot write standard output: No space left on device\n"
        # Buffered, as Python's standard output is unless told otherwise: what --help prints fails
        # only when the interpreter flushes it.
        buffered = {name: value for name, value in os.environ.items() if name != "PYTHONUNBUFFERED"}
        with tempfile.TemporaryDirectory() as root:
            cases = [
                ([sys.executable, SWEEP, "--build", BUILD, "--output", Path(root) / "out", "--picture", "20x12",
                  "--threads", "1", "--repetitions", "1", "--programs", "smooth4"], f"sweep: {lost}"),
                ([sys.executable, SWEEP, "--help"], f"sweep: {lost}"),
                ([sys.executable, report_tool(), "--help"], f"sweep-report: {lost}"),
                ([sys.executable, Path(SWEEP).with_name("sweep-cluster"), "--help"], f"sweep-cluster: {lost}"),
                ([BUILD / "bin" / "window-path"], "Error al escribir la salida estandar\n"),
            ]
            for command, message in cases:
                with self.subTest(command=command[1:]), open("/dev/full", "w") as full:
                    result = subprocess.run(command, stdout=full, stderr=subprocess.PIPE, text=True,
                                            env=buffered)
                    self.assertEqual(result.returncode, 4, result.stderr)
                    self.assertTrue(result.stderr.endswith(message), result.stderr)
                    self.assertNotIn("Traceback", result.stderr)


class Limits(unittest.TestCase):
    def test_what_would_flood_block_or_contradict_is_cut_or_refused_in_one_line(self):
        with tempfile.TemporaryDirectory() as root:
            root = Path(root)
            loud = root / "loud"
            (loud / "bin").mkdir(parents=True)
            (loud / "suite.json").symlink_to(BUILD / "suite.json")
            for program in (BUILD / "bin").iterdir():
                (loud / "bin" / program.name).symlink_to(program)
            (loud / "bin" / "smooth2").unlink()
            (loud / "bin" / "smooth2").write_text("#!/bin/sh\nhead -c 133000 /dev/zero | tr '\\0' e >&2\n")
            (loud / "bin" / "smooth2").chmod(0o755)
            fifo = root / "picture.ppm"
            os.mkfifo(fifo)
            # (build, options, status, the last line on standard error)
            cases = [
                (loud, ["--picture", "20x12"], 1, r"^sweep: smooth2 at 1 thread \(loud, chosen picture, warm-up\) wrote on standard "
                              r"error: 'e{1,2000}'\.\.\. \(\d+ more of 133000 characters cut\)$"),
                (BUILD, ["--picture", fifo], 1, rf"^sweep: the programs would refuse the picture: {fifo} is a FIFO, "
                                                r"not a picture file$"),
                (BUILD, ["--no-large-picture", "--large-picture", "64x48"], 2,
                 r"error: argument --large-picture: not allowed with argument --no-large-picture$"),
            ]
            for build, options, status, message in cases:
                with self.subTest(options=options or build.name):
                    command = [sys.executable, SWEEP, "--build", build, "--output", root / "out", "--threads", "1",
                               *options]
                    result = subprocess.run(command, capture_output=True, text=True)
                    self.assertEqual(result.returncode, status, result.stderr[-3000:])
                    self.assertRegex(result.stderr.splitlines()[-1], message)
                    self.assertLess(len(result.stderr), 5000)


class ThreadCaps(unittest.TestCase):
    def test_a_capped_program_runs_only_up_to_its_cap(self):
        # (options, the thread counts each program ran at, or the status and the last error line)
        cases = [
            (["--max-threads", "smooth3=1"], {"smooth3": [1], "smooth4": [1, 2]}),
            (["--smooth1-max-threads", "1", "--programs", "smooth1,smooth4"], {"smooth1": [1], "smooth4": [1, 2]}),
            (["--smooth1-max-threads", "1", "--max-threads", "smooth1=1", "--max-threads", "smooth4=1"],
             {"smooth3": [1, 2], "smooth4": [1]}),
            (["--max-threads", "smooth3=1", "--max-threads", "smooth3=2"],
             (2, r"error: smooth3 is capped twice, at 1 and 2 threads: give one$")),
            (["--max-threads", "smooth3"], (2, r"error: argument --max-threads: not PROGRAM=N, such as smooth2=8")),
            (["--max-threads", "smooth9=2"],
             (1, rf"^sweep: --max-threads: the build {BUILD.name} has no version program smooth9 "
                 rf"\(it has {', '.join(table_programs())}\)$")),
            # A program of the build that no cell runs: the cap would do nothing.
            (["--max-threads", "smooth1-verbose=1"],
             (1, r"^sweep: --max-threads: the build \S+ has no version program smooth1-verbose ")),
            (["--programs", "smooth3,smooth9"], (1, r"^sweep: the build \S+ has no version program smooth9 ")),
        ]
        with tempfile.TemporaryDirectory() as root:
            for options, expected in cases:
                with self.subTest(options=options):
                    output = Path(root) / "out"
                    shutil.rmtree(output, ignore_errors=True)
                    result = run_sweep(BUILD, output, "--threads", "1,2", "--programs", "smooth3,smooth4", *options)
                    if isinstance(expected, tuple):
                        self.assertEqual(result.returncode, expected[0], result.stderr)
                        self.assertRegex(result.stderr.splitlines()[-1], expected[1])
                        continue
                    self.assertEqual(result.returncode, 0, result.stderr)
                    ran = {}
                    for run in json.loads((output / "result.json").read_text())["runs"]:
                        ran.setdefault(run["program"], []).append(run["threads"])
                    self.assertEqual(ran, expected)


class UserErrors(unittest.TestCase):
    def test_each_error_is_one_line_naming_what_is_wrong_before_any_run(self):
        with tempfile.TemporaryDirectory() as root:
            root = Path(root)
            build = FakeBuild(root)
            a_file = root / "a-file"
            a_file.write_text("")
            not_p3 = root / "not-p3.ppm"
            not_p3.write_text("P6\n2 2\n255\n")

            def smooth3_folder():
                (build.bin / "smooth3").unlink()
                (build.bin / "smooth3").mkdir()

            def spoil_record(change):
                def spoil():
                    record = json.loads((BUILD / "suite.json").read_text())
                    change(record)
                    (build.folder / "suite.json").write_text(json.dumps(record))
                return spoil

            def smooth3_not_runnable():
                shutil.rmtree(build.bin / "smooth3", ignore_errors=True)
                shutil.copyfile(BUILD / "bin" / "smooth3", build.bin / "smooth3")
                (build.bin / "smooth3").chmod(0o644)

            cases = [
                ("output is a file", lambda: None, ["--output", a_file],
                 rf"cannot use {a_file} for the results: {a_file} is a file"),
                ("output under a file", lambda: None, ["--output", a_file / "out"],
                 rf"cannot use {a_file / 'out'} for the results: {a_file} is a file"),
                ("picture refused by the reader", lambda: None, ["--picture", not_p3],
                 rf"the programs would refuse the picture: {not_p3}: not one complete plain-text"),
                ("no picture", lambda: None, ["--picture", root / "none.ppm"],
                 rf"the programs would refuse the picture: {root / 'none.ppm'}: cannot open it"),
                ("picture over the size limit", lambda: None, ["--picture", "100000x100000"],
                 r".*make-picture could not make a 100000x100000 picture: .*over the limit"),
                ("smooth3 a folder", smooth3_folder, [], rf"{build.bin / 'smooth3'} is a folder, not a program"),
                ("smooth3 without its run bit", smooth3_not_runnable, [],
                 rf"{build.bin / 'smooth3'} can't be run: it lacks the run permission"),
                ("no build record", lambda: (build.folder / "suite.json").rename(root / "suite.json"), [],
                 rf"no suite.json in {build.folder}"),
                ("a record without its header", spoil_record(lambda record: record.pop("header")), [],
                 rf"{build.folder / 'suite.json'}: 'header' is a required property"),
                ("a program without its loop", spoil_record(lambda record: record["programs"][2].pop("shared_loop")),
                 [], rf"{build.folder / 'suite.json'}: programs\[2\]: 'shared_loop' is a required property"),
                ("a build type that is no text", spoil_record(lambda record: record.update(build_type=["Release"])),
                 [], rf"{build.folder / 'suite.json'}: build_type: \['Release'\] is not of type 'string'"),
                ("a version that is no number", spoil_record(lambda record: record["programs"][3].update(version="3")),
                 [], rf"{build.folder / 'suite.json'}: programs\[3\]\.version: '3' is not of type 'integer'"),
            ]
            for name, prepare, options, message in cases:
                with self.subTest(name):
                    prepare()
                    command = [sys.executable, SWEEP, "--build", build.folder, "--output", root / "out",
                               "--picture", "20x12", "--threads", "1", *options]
                    result = subprocess.run(command, capture_output=True, text=True)
                    self.assertEqual(result.returncode, 1, result.stderr)
                    self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
                    self.assertRegex(result.stderr, r"^sweep: " + message)
                    self.assertNotIn(header(), result.stdout)


class FailedWrite(unittest.TestCase):
    def test_a_result_file_that_cant_be_written_is_named_and_the_others_are_kept(self):
        with tempfile.TemporaryDirectory() as root:
            output = Path(root) / "out"
            (output / "result.json").mkdir(parents=True)
            result = run_sweep(BUILD, output, "--threads", "1", "--programs", "smooth4")
            self.assertEqual(result.returncode, 1)
            self.assertRegex(result.stderr.splitlines()[-1], rf"^sweep: cannot write {output / 'result.json'}: ")
            self.assertNotIn("Traceback", result.stderr)
            self.assertIn("smooth4", (output / "runs.csv").read_text())
            self.assertEqual([path.name for path in output.iterdir() if path.name.startswith(".")], [])


def interrupted(test, command, marker):
    """The status and output of a sweep of a FakeBuild interrupted while smooth2 hangs at two
    threads, which it notes in marker. Waits for the hanging run itself, however slow the machine:
    CTest's timeout is the only deadline."""
    sweep = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                             env=dict(os.environ, FAKE_FAULT="hang", FAKE_MARKER=str(marker)))
    while not marker.exists() and sweep.poll() is None:
        time.sleep(0.05)
    if not marker.exists():
        test.fail(f"the sweep ended before smooth2 at two threads: {sweep.communicate()[1]}")
    sweep.send_signal(signal.SIGINT)
    stdout, stderr = sweep.communicate()
    return sweep.returncode, stdout, stderr


class Interruption(unittest.TestCase):
    def test_an_interrupt_ends_the_running_program_and_reports_what_was_done(self):
        with tempfile.TemporaryDirectory() as root:
            build = FakeBuild(Path(root))
            marker = Path(root) / "running"
            command = [sys.executable, SWEEP, "--build", build.folder, "--output", Path(root) / "out",
                       "--picture", "20x12", "--repetitions", "1", "--threads", "1,2"]
            status, stdout, stderr = interrupted(self, command, marker)

            self.assertEqual(status, 130, stderr)
            columns = len(table_programs())
            self.assertIn(f"sweep: interrupted after {columns + 1} of {2 * columns} recorded runs", stderr)
            with self.assertRaises(ProcessLookupError):
                os.kill(int(marker.read_text()), 0)
            # The row of one thread, done in full, and the first cell of two threads.
            self.assertRegex(stdout, r"Numero de hilos: 1" + r"\t\t\d+\.\d{3}" * columns + r"\n")
            self.assertRegex(stdout, r"Numero de hilos: 2\t\t\d+\.\d{3}" + r"\t\t-" * (columns - 1) + r"\n")
            with (Path(root) / "out" / "runs.csv").open(newline="") as file:
                self.assertEqual(sum(record["kind"] == "run" for record in csv.DictReader(file)), columns + 1)
            self.assertTrue(json.loads((Path(root) / "out" / "result.json").read_text())["interrupted"])


ENVIRONMENT_LOGGER = """\
#!/bin/sh
# Notes the runtime settings it was started with, then runs the real program.
echo "$(basename "$0") $OMP_WAIT_POLICY $SPUN $OMP_NUM_THREADS" >> {log}
exec {real} "$@"
"""


def record_runtime():
    """The OpenMP runtime of the build under test, and a variable that runtime does not read."""
    libraries = " ".join(json.loads((BUILD / "suite.json").read_text())["openmp"]["libraries"])
    return ("libgomp", "KMP_BLOCKTIME") if "libgomp" in libraries else ("libomp", "GOMP_SPINCOUNT")


class RuntimeSettings(unittest.TestCase):
    def test_every_combination_of_values_is_a_variant_run_interleaved_and_measured_under_its_settings(self):
        runtime, unread = record_runtime()
        with tempfile.TemporaryDirectory() as root:
            build = build_of_links(Path(root))
            log = Path(root) / "settings.log"
            for name in ("smooth4", "region-cost", "model-parts"):
                (build / "bin" / name).unlink()
                (build / "bin" / name).write_text(ENVIRONMENT_LOGGER.replace("$SPUN", f"${unread}").format(
                    log=log, real=BUILD / "bin" / name))
                (build / "bin" / name).chmod(0o755)
            output = Path(root) / "out"
            result = subprocess.run([sys.executable, SWEEP, "--build", build, "--output", output, "--picture", "20x12",
                                     "--threads", "1,2", "--programs", "smooth4", "--repetitions", "4",
                                     "--setting", "OMP_WAIT_POLICY=active", "--setting", f"{unread}=1",
                                     "--setting", "OMP_WAIT_POLICY=passive", "--setting", f"{unread}=2"],
                                    capture_output=True, text=True, env=measuring_probes())
            self.assertEqual(result.returncode, 0, result.stderr[-3000:])
            labels = [f"fake OMP_WAIT_POLICY={policy} {unread}={value}"
                      for policy in ("active", "passive") for value in (1, 2)]
            recorded = json.loads((output / "result.json").read_text())
            self.assertEqual([(build["label"], build["build"], build["settings"]) for build in recorded["builds"]],
                             [(label, "fake", dict(word.split("=") for word in label.split()[1:])) for label in labels])
            self.assertEqual(recorded["options"]["settings"], ["OMP_WAIT_POLICY=active", f"{unread}=1",
                                                               "OMP_WAIT_POLICY=passive", f"{unread}=2"])
            # Every variant's runs interleaved in each round, its region costs and model parts its own.
            for threads in (1, 2):
                order = [run["build"] for run in recorded["runs"] if run["threads"] == threads]
                self.assertEqual(order, labels * 4)
            self.assertEqual({cost["build"] for cost in recorded["region_costs"]}, set(labels))
            self.assertEqual([parts["build"] for parts in recorded["model_parts"]], labels)
            # Each program and tool ran under each combination, and only under those.
            ran = {tuple(line.split()[:3]) for line in log.read_text().splitlines()}
            combinations = {(policy, str(value)) for policy in ("active", "passive") for value in (1, 2)}
            for name in ("smooth4", "region-cost", "model-parts"):
                self.assertEqual({(policy, value) for tool, policy, value in ran if tool == name}, combinations)
            warning = (f"warning: --setting {unread}=1: the build fake runs {runtime}, which doesn't read {unread}")
            self.assertIn(warning, result.stderr)
            self.assertTrue(any(line.startswith(warning) for line in recorded["warnings"]), recorded["warnings"])
            # The environment block names each variant's settings, the build described once; the
            # plan comes before the tables; the report sets each variant against the first.
            self.assertIn(f"Build {labels[1]}: {build}\n  Settings:      OMP_WAIT_POLICY=active {unread}=2\n"
                          f"  Same build as: {labels[0]}\n", result.stdout)
            self.assertRegex(result.stdout, r"\nPlan: 32 recorded runs of 8 cells, 24 instrumented runs and 64 timings of empty regions, "
                                            r"about \d+:\d\d \(min:s\)\n")
            self.assertLess(result.stdout.index("\nPlan: "), result.stdout.index(header()))
            self.assertIn(f"\nAgainst {labels[0]}:\n", result.stdout)
            for label in labels[1:]:
                self.assertRegex(result.stdout, rf"\n{label}, chosen, Version4: ")
            summary = (output / "summary.md").read_text()
            self.assertIn(f"## Against {labels[0]}", summary)
            self.assertIn("![Each build and setting per version](builds.png)", summary)
            # Every variant's ratios to the first's, at every thread count, each with an interval.
            data = (output / "builds.dat").read_text()
            self.assertEqual([line[2:].split(": ")[0].split(", ", 2)[2] for line in data.splitlines()
                              if line.startswith("#")], labels[1:])
            points = [line.split() for line in data.splitlines() if line and not line.startswith("#")]
            self.assertEqual(len(points), 2 * 3)
            self.assertTrue(all(float(low) <= float(ratio) <= float(high) for _, ratio, low, high, *_ in points), points)
            self.assertTrue((output / "builds.png").read_bytes().startswith(b"\x89PNG"))
            verdicts = recorded["verdicts"]
            self.assertEqual(len(verdicts), 3 * 3)  # 3 variants, at 2 thread counts and pooled
            self.assertTrue(all(verdict["interval"] and verdict["words"] for verdict in verdicts), verdicts)
            # A plan longer than --max-minutes is refused after the warm-up, in one line, writing nothing.
            refused = subprocess.run([sys.executable, SWEEP, "--build", build, "--output", Path(root) / "refused",
                                      "--picture", "20x12", "--threads", "1,2", "--programs", "smooth4",
                                      "--setting", "OMP_WAIT_POLICY=passive", "--max-minutes", "0.001"],
                                     capture_output=True, text=True)
            self.assertEqual(refused.returncode, 1, refused.stderr)
            self.assertRegex(refused.stderr.splitlines()[-1],
                             r"^sweep: the plan may take up to \d+:\d\d \(min:s\), beyond --max-minutes 0.001: ")
            self.assertFalse((Path(root) / "refused" / "result.json").exists())


def other_compiler():
    """The compiler of the other runtime than the build under test's, to build beside it."""
    return "clang++" if record_runtime()[0] == "libgomp" else "g++"


class Compilers(unittest.TestCase):
    def test_a_compilers_build_is_made_beside_the_default_one_swept_with_it_and_then_configured_again(self):
        compiler = other_compiler()
        if shutil.which(compiler) is None:
            self.skipTest(f"no {compiler}")
        with tempfile.TemporaryDirectory() as root:
            build = build_of_links(Path(root))
            # Only the programs the sweep runs are built, a few jobs at a time beside parallel tests.
            environment = dict(os.environ, CMAKE_BUILD_PARALLEL_LEVEL="2")
            made = []
            for output in ("first", "again"):
                made.append(subprocess.run(
                    [sys.executable, SWEEP, "--build", build, "--compiler", f"other={compiler}", "--output",
                     Path(root) / output, "--picture", "20x12", "--threads", "1,2", "--programs", "smooth4",
                     "--repetitions", "1"], capture_output=True, text=True, env=environment))
                self.assertEqual(made[-1].returncode, 0, made[-1].stderr[-3000:])
            folder = Path(root) / "build-other"
            for run in made:
                self.assertIn(f"other: configuring {folder} with ", run.stderr)
            # With the outermost version's program, whose picture is the reference.
            built = ", ".join(dict.fromkeys(["smooth4", table_programs()[-1]]))
            self.assertIn(f"other: building {built}, make-picture, ", made[0].stderr)
            self.assertFalse((folder / "bin" / "smooth3").exists())
            recorded = json.loads((Path(root) / "again" / "result.json").read_text())
            self.assertEqual([(one["label"], one["folder"], one["compiler"]) for one in recorded["builds"]],
                             [("fake", str(build), None), ("other", str(folder), compiler)])
            record = recorded["builds"][1]["record"]
            self.assertEqual(Path(record["compiler"]["path"]).resolve(), Path(shutil.which(compiler)).resolve())
            self.assertNotEqual(record["openmp"]["libraries"], recorded["builds"][0]["record"]["openmp"]["libraries"])
            self.assertEqual({run["build"] for run in recorded["runs"]}, {"fake", "other"})
            self.assertIn(f"Build other: {folder}\n  Made with:     --compiler other={compiler}\n", made[1].stdout)
            self.assertIn("\nAgainst fake:\n", made[1].stdout)


class CompareInput(unittest.TestCase):
    def test_a_compiler_or_folder_that_cant_be_used_is_refused_in_one_line_before_any_run(self):
        with tempfile.TemporaryDirectory() as root:
            root = Path(root)
            build = build_of_links(root)
            (root / "build-taken").mkdir()
            (root / "build-taken" / "notes.txt").write_text("someone's")
            no_openmp = root / "no-openmp-c++"
            # A C++ compiler that drops -fopenmp, with which CMake finds no OpenMP.
            no_openmp.write_text("#!/bin/sh\nfor a; do shift; case $a in -fopenmp*) ;; *) set -- \"$@\" \"$a\";; "
                                 "esac; done\nexec c++ \"$@\"\n")
            no_openmp.chmod(0o755)
            (root / "build-mine").mkdir()
            shutil.copyfile(BUILD / "suite.json", root / "build-mine" / "suite.json")
            (root / "build-gone").symlink_to(root / "nowhere")
            no_cmake = root / "no-cmake"
            no_cmake.mkdir()
            (no_cmake / "c++").symlink_to(shutil.which("c++"))
            cases = [
                (["--compiler", "x=no-such-c++"], 1, r"^sweep: --compiler x=no-such-c\+\+: no compiler no-such-c\+\+: "
                                                    r"not found on PATH$"),
                # CMake finds what a compiler can't do, and the sweep quotes it, leaving no folder.
                (["--compiler", f"x={no_openmp}"], 1, rf"^sweep: --compiler x={re.escape(str(no_openmp))}: configuring "
                                                      rf"{root / 'build-x'} failed \(status 1\): Could NOT find OpenMP_CXX .*\(the whole "
                                                      rf"output in {root / 'build-x.log'}\)$"),
                (["--compiler", "x=/bin/true"], 1, rf"^sweep: --compiler x=/bin/true: configuring {root / 'build-x'} "
                                                   r"failed \(status 1\): "),
                (["--compiler", "x=c++"], 1, r"^sweep: --compiler builds with CMake, and there is no cmake on PATH$",
                 {"PATH": str(no_cmake)}),
                (["--compiler", "taken=c++"], 1, rf"^sweep: --compiler taken=c\+\+: {root / 'build-taken'} exists and "
                                                 r"holds no build record of this suite \(suite.json\): remove it"),
                (["--compiler", "mine=c++"], 1, rf"^sweep: --compiler mine=c\+\+: {root / 'build-mine'} holds a build "
                                                r"that --compiler did not configure: sweep it with --build mine="),
                (["--compiler", "gone=c++"], 1, rf"^sweep: --compiler gone=c\+\+: {root / 'build-gone'} is a link to "),
                (["--compiler", "x="], 2, r"error: argument --compiler: x= has an empty compiler"),
                (["--setting", "OMP_WAIT_POLICY="], 2, r"error: argument --setting: OMP_WAIT_POLICY= has an empty value"),
                (["--setting", "OMP_PROC_BIND=spread", "--no-pin"], 2,
                 r"error: --setting OMP_PROC_BIND and --no-pin both choose the threads' placement: give one$"),
            ]
            for options, status, message, *environment in cases:
                with self.subTest(options=options):
                    result = subprocess.run([sys.executable, SWEEP, "--build", build, "--output", root / "out",
                                             "--picture", "20x12", "--threads", "1", *options],
                                            capture_output=True, text=True, env={**os.environ, **dict(*environment)})
                    self.assertEqual(result.returncode, status, result.stderr)
                    self.assertRegex(result.stderr.splitlines()[-1], message)
                    if status == 1:  # one line, after the progress of a configure that failed
                        self.assertEqual([line for line in result.stderr.splitlines()
                                          if not line.startswith("x: configuring ")], result.stderr.splitlines()[-1:])
                    self.assertEqual(result.stdout, "")
                    self.assertFalse((root / "build-x").exists())


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--sweep", required=True)
    parser.add_argument("--build", required=True, type=Path)
    options, rest = parser.parse_known_args()
    SWEEP = options.sweep
    BUILD = options.build.resolve()
    os.environ[load_package().record.PROBES_HOOK] = str(Path(__file__).resolve().parent / "sweeplib" / "probes")
    unittest.main(argv=[sys.argv[0], *rest])
