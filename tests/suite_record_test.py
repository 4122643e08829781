"""Tests of tools/sweeplib/record.py: the loader of the build record and its
named counts of regions per pass.

Usage: suite_record_test.py --tools TOOLS_DIR --build BUILD_DIR [--region-counter OMPT_TOOL]
                            [unittest arguments]
"""

import argparse
import collections
import json
import os
import re
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

suite_record = None
BUILD = None
REGION_COUNTER = None
REPOSITORY = Path(__file__).resolve().parent.parent

def regions_entered(count, rows, cols, radius):
    """The regions of one pass, counted one by one as the placements enter them."""
    pixels = [(y, x) for y in range(rows) for x in range(cols)]
    one_by_one = {
        # A region per window row of every output pixel.
        "window_rows_of_each_pixel": lambda: sum(1 for y, _ in pixels
                                                 for window_y in range(y - radius, y + radius + 1)
                                                 if 0 <= window_y < rows),
        "pixels": lambda: len(pixels),
        "rows": lambda: len({y for y, _ in pixels}),
        "one": lambda: 1,
    }
    return one_by_one[count]()


class RegionCounts(unittest.TestCase):
    def test_each_count_matches_a_count_one_by_one(self):
        # rows x cols: one pixel, a row, a column, smaller than the window, larger.
        for count in suite_record.REGION_COUNTS:
            for rows, cols in ((1, 1), (1, 40), (40, 1), (5, 7), (9, 9), (30, 3), (20, 23)):
                for radius in (0, 1, 8):
                    entry = {"regions_per_pass": count}
                    self.assertEqual(suite_record.regions_per_pass(entry, rows, cols, radius),
                                     regions_entered(count, rows, cols, radius), (count, rows, cols, radius))

    def test_counts_and_shares_of_huge_pictures_come_at_once(self):
        # (count, rows, cols, radius): regions per pass, in closed form by hand. A window of radius 8
        # on an axis of n >= 17 positions spans 17 taps except 8 + 7 + ... + 1 short at each edge;
        # one of 5 positions spans 5 everywhere.
        huge = 2 * 10**9
        cases = {("window_rows_of_each_pixel", huge, 1, 8): 17 * huge - 72,
                 ("window_rows_of_each_pixel", huge, huge, 8): huge * (17 * huge - 72),
                 ("window_rows_of_each_pixel", 5, huge, 8): 25 * huge,
                 ("window_rows_of_each_pixel", huge, 1, huge): huge * huge,
                 ("pixels", huge, huge, 8): huge * huge,
                 ("rows", huge, 1, 8): huge,
                 ("one", huge, huge, 8): 1}
        from sweeplib import model
        for (count, rows, cols, radius), expected in cases.items():
            self.assertEqual(suite_record.regions_per_pass({"regions_per_pass": count}, rows, cols, radius),
                             expected, (count, rows, cols, radius))
        # The busiest of T threads' share of a loop along one window: 17 taps give ceil(17 / T), and
        # the edges' 9 to 16 taps, twice each, at 16 threads 1 each, at 7 threads 2 (9 to 14) or 3.
        shares = {("window_rows", huge, 1, 16): (2 * (huge - 16) + 2 * 8) / (17 * huge - 72),
                  ("window_columns", 1, huge, 7): (3 * (huge - 16) + 2 * (6 * 2 + 2 * 3)) / (17 * huge - 72),
                  ("window_rows", 5, huge, 2): 3 / 5,
                  ("output_rows", huge, huge, 3): (huge // 3 + 1) / huge}
        for (loop, rows, cols, threads), expected in shares.items():
            lengths = model.loop_lengths(json.loads((BUILD / "suite.json").read_text())["shared_loops"][loop],
                                         rows, cols, 8)
            self.assertAlmostEqual(model.share_factor(lengths, threads), expected, 12, (loop, rows, cols, threads))
            # On as many cores of one speed as threads, the slowest share is the busiest one.
            self.assertAlmostEqual(model.slowest_share_factor(lengths, threads, [1.0] * threads), expected, 12)

    def test_window_spans_are_those_of_each_position(self):
        for length in range(40):
            for radius in (0, 1, 2, 8, 50):
                one_by_one = [min(i + radius, length - 1) - max(i - radius, 0) + 1 for i in range(length)]
                self.assertEqual(suite_record.window_spans(length, radius), collections.Counter(one_by_one),
                                 (length, radius))


class Loading(unittest.TestCase):
    def setUp(self):
        self.folder = Path(tempfile.mkdtemp(prefix="suite-record-test-"))

    def tearDown(self):
        for path in self.folder.iterdir():
            path.unlink()
        self.folder.rmdir()

    def test_refuses_a_missing_or_foreign_record(self):
        cases = [(None, "no suite.json in"), ("{", "is not a build record: Expecting"),
                 ("[1]", "has record format None"),
                 ('{"format": 2}', "has record format 2; this tool reads format 1: configure the build again")]
        for text, message in cases:
            if text is not None:
                (self.folder / "suite.json").write_text(text)
            with self.assertRaisesRegex(suite_record.RecordError, message, msg=text):
                suite_record.load(self.folder)

    def test_names_the_first_spoilt_field_in_one_line(self):
        def program(index, **fields):
            return lambda record: record["programs"][index].update(fields)

        # (how the record is spoilt, the message's words after the record's path).
        cases = [
            (lambda record: record.update(passes="5"), "passes: '5' is not of type 'integer'"),
            (lambda record: record.update(passes=0), "passes: 0 is less than the minimum of 1"),
            (lambda record: record.update(passes=True), "passes: True is not of type 'integer'"),
            (lambda record: record.update(radius=-8), "radius: -8 is less than the minimum of 0"),
            (lambda record: record.update(radius=43), "radius: 43 is above max_radius, 42"),
            (lambda record: record.update(radius=8.0), "radius: 8.0 is not of type 'integer'"),
            (lambda record: record.update(header=None), "header: None is not of type 'string'"),
            (lambda record: record.update(cell_start=9), "cell_start: 9 is not of type 'string'"),
            (lambda record: record.update(cell_decimals=-1), "cell_decimals: -1 is less than the minimum of 0"),
            (lambda record: record.pop("row_start"), "'row_start' is a required property"),
            (lambda record: record.update(programs=[]), r"programs: \[\] "),
            (lambda record: record.update(programs={f"smooth{n}": {} for n in range(100)}),
             r"programs: \{'smooth0': \{\}, .{100,170}\.\.\.$"),
            (lambda record: record["programs"].insert(0, "smooth0"),
             r"programs\[0\]: 'smooth0' is not of type 'object'"),
            (program(2, name=""), r"programs\[2\]\.name: '' "),
            (program(2, version="2"), r"programs\[2\]\.version: '2' is not of type 'integer'"),
            (program(2, path=None), r"programs\[2\]\.path: None is not of type 'string'"),
            (lambda record: record["shared_loops"]["window_rows"].update(regions_per_pass="-rows"),
             r"shared_loops\.window_rows\.regions_per_pass: '-rows' is not one of \['window_rows_of_each_pixel', "),
            (program(2, regions_per_pass="-rows"),
             r"programs\[2\] \(smooth2\)\.regions_per_pass: '-rows', where its shared loop window_rows gives 'pixels'"),
            (program(3, shared_loop="output_pixels"),
             r"programs\[3\] \(smooth3\)\.shared_loop: 'output_pixels' is not one of window_columns, "),
            (program(3, region_kind="merge"),
             r"programs\[3\] \(smooth3\)\.region_kind: 'merge', where its shared loop output_columns "
             r"gives 'plain'"),
            (program(4, name="smooth2"), r"programs\[4\] \(smooth2\): names a program listed before it"),
        ]
        for spoil, message in cases:
            record = suite_record.load(BUILD)
            spoil(record)
            (self.folder / "suite.json").write_text(json.dumps(record))
            with self.assertRaises(suite_record.RecordError, msg=message) as raised:
                suite_record.load(self.folder)
            self.assertRegex(str(raised.exception), "^" + re.escape(str(self.folder / "suite.json")) + ": "
                             + message)
            self.assertNotIn("\n", str(raised.exception))

    def test_finds_a_program_by_name(self):
        loaded = {"format": 1, "programs": [{"name": "smooth2", "version": 2}]}
        self.assertEqual(suite_record.program(loaded, "smooth2")["version"], 2)
        with self.assertRaisesRegex(suite_record.RecordError, "no program smooth9"):
            suite_record.program(loaded, "smooth9")


class ThisBuildsRecord(unittest.TestCase):
    """The record that CMake wrote for the build under test."""

    @classmethod
    def setUpClass(cls):
        cls.record = suite_record.load(BUILD)

    def test_names_programs_that_exist_with_their_sources(self):
        for entry in self.record["programs"]:
            self.assertTrue(os.access(entry["path"], os.X_OK), entry["path"])
            self.assertTrue((REPOSITORY / entry["source"]).is_file(), entry["source"])
        self.assertTrue(os.access(self.record["tools"]["make_picture"], os.X_OK))

    def test_holds_the_header_and_the_row_that_the_programs_print(self):
        programs = suite_record.table_programs(self.record)
        with tempfile.TemporaryDirectory() as work:
            subprocess.run([self.record["tools"]["make_picture"], "3", "2", "Zelbo.ppm"], cwd=work,
                           check=True)
            out = "".join(subprocess.run([entry["path"]], cwd=work, check=True, capture_output=True, text=True,
                                         env=dict(os.environ, OMP_NUM_THREADS="1")).stdout
                          for entry in programs)
        cell = suite_record.cell_pattern(self.record).replace("?P<seconds>", "")
        row = re.escape(f"{self.record['row_start']}1") + cell * len(programs)
        self.assertRegex(out, "^" + re.escape(self.record["header"]) + "\n" + row + "\n$")


class SourceState(unittest.TestCase):
    def test_each_build_records_the_commit_and_changes_it_builds_from(self):
        """The build's step that rewrites the record's source, on a checkout of one file: a commit
        or an edit after configuring is what the record then names, and a record already right is
        left as it is."""
        with tempfile.TemporaryDirectory() as root:
            root = Path(root)
            checkout, record = root / "checkout", root / "suite.json"
            checkout.mkdir()
            git = lambda *words: subprocess.run(["git", "-C", checkout, "-c", "user.name=t", "-c", "user.email=t@t",
                                                 *words], check=True, capture_output=True, text=True).stdout.strip()
            git("init", "-q")
            (checkout / "version4.cpp").write_text("one\n")
            git("add", "version4.cpp")
            git("commit", "-qm", "one")
            record.write_text('{\n  "format": 1,\n  "source": {"commit": "0000", "dirty": false},\n  "passes": 5\n}\n')

            def build():
                subprocess.run(["cmake", f"-DRECORD={record}", f"-DSOURCE_DIR={checkout}", "-DGIT=git", "-P",
                                REPOSITORY / "cmake" / "source_state.cmake"], check=True)
                return json.loads(record.read_text())

            def edit():
                (checkout / "version4.cpp").write_text("two\n")

            def commit():
                git("commit", "-qam", "two")

            for name, change, dirty in (("configured earlier", lambda: None, False), ("edited", edit, True),
                                        ("committed", commit, False)):
                with self.subTest(name):
                    change()
                    built = build()
                    self.assertEqual(built["source"], {"commit": git("rev-parse", "HEAD"), "dirty": dirty})
                    self.assertEqual(built["passes"], 5)
            os.utime(record, ns=(0, 0))
            build()
            self.assertEqual(record.stat().st_mtime_ns, 0)


class RegionsEntered(unittest.TestCase):
    """The parallel regions each program of the record enters, counted by an OMPT tool, against the
    record's count: passes x its named count on the picture, and one region more for a program
    that learns its team size to print it (the thread count of its row or, asked for, the team's
    report)."""

    ROWS, COLS = 12, 5  # more rows than columns, and fewer of either than a window spans

    @classmethod
    def setUpClass(cls):
        if REGION_COUNTER is None:
            record = suite_record.load(BUILD)
            runtime = ", ".join(Path(library).name for library in record["openmp"]["libraries"]
                                if "omp" in Path(library).name) or "unnamed"
            raise unittest.SkipTest(f"this build's OpenMP runtime ({runtime}) has no OMPT interface to count "
                                    "regions with (libgomp has none): a clang++ build with LLVM's libomp counts them")
        cls.record = suite_record.load(BUILD)

    def count(self, entry, work, environment):
        counted = Path(work) / "regions"
        counted.unlink(missing_ok=True)
        out = subprocess.run([entry["path"]], cwd=work, check=True, capture_output=True, text=True,
                             env=dict(os.environ, OMP_NUM_THREADS="2", OMP_TOOL_LIBRARIES=str(REGION_COUNTER),
                                      REGION_COUNT_FILE=str(counted), **environment)).stdout
        self.assertTrue(counted.exists(), f"the OMPT tool counted nothing in {entry['name']}")
        return int(counted.read_text()), out

    def test_each_program_enters_the_regions_of_its_record(self):
        record = self.record
        row_start = record["row_start"]
        with tempfile.TemporaryDirectory() as work:
            subprocess.run([record["tools"]["make_picture"], str(self.COLS), str(self.ROWS), "Zelbo.ppm"],
                           cwd=work, check=True)
            for entry in record["programs"]:
                filter_regions = record["passes"] * suite_record.regions_per_pass(entry, self.ROWS, self.COLS,
                                                                                  record["radius"])
                for environment in ({}, {"SMOOTHING_REPORT_TEAM": "1"}):
                    with self.subTest(program=entry["name"], count=entry["regions_per_pass"], **environment):
                        counted, out = self.count(entry, work, environment)
                        team_size_printed = row_start in out or "SMOOTHING_REPORT_TEAM" in environment
                        self.assertEqual(counted, filter_regions + team_size_printed, out)


def main():
    global suite_record, BUILD, REGION_COUNTER
    parser = argparse.ArgumentParser()
    parser.add_argument("--tools", required=True, type=Path)
    parser.add_argument("--build", required=True, type=Path)
    parser.add_argument("--region-counter", type=Path)
    args, rest = parser.parse_known_args()
    BUILD = args.build
    REGION_COUNTER = args.region_counter and args.region_counter.resolve()
    sys.dont_write_bytecode = True  # no __pycache__ in the source tree
    sys.path.insert(0, str(args.tools))
    from sweeplib import record
    suite_record = record
    unittest.main(argv=[sys.argv[0], *rest])


if __name__ == "__main__":
    main()
