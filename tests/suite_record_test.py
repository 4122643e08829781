"""Tests of tools/sweeplib/record.py: the loader of the build record and its
named counts of regions per pass.

Usage: suite_record_test.py --tools TOOLS_DIR --build BUILD_DIR [unittest arguments]
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

suite_record = None
BUILD = None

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

    def test_reads_the_formulas_of_earlier_records_as_their_counts(self):
        for formula, count in suite_record.FORMULA_COUNTS.items():
            for rows, cols in ((1, 1), (12, 20), (30, 3)):
                self.assertEqual(suite_record.regions_per_pass({"regions_per_pass": formula}, rows, cols, 8),
                                 regions_entered(count, rows, cols, 8), formula)

    def test_refuses_a_count_it_does_not_know(self):
        # Formulas of no earlier record, a nested range that a formula evaluator would walk for
        # ever, names of another case, what is no name.
        cases = ["rows * cols * 17", "-rows", "sum(range(10**12) for y in range(10**12))", "Rows",
                 "__import__('os').system('false')", "", 1, None, ["rows"]]
        for given in cases:
            with self.assertRaisesRegex(suite_record.RecordError, "is not one of the counts", msg=given):
                suite_record.regions_per_pass({"name": "smooth9", "regions_per_pass": given}, 3, 4, 8)


class Loading(unittest.TestCase):
    def setUp(self):
        self.folder = Path(tempfile.mkdtemp(prefix="suite-record-test-"))

    def tearDown(self):
        for path in self.folder.iterdir():
            path.unlink()
        self.folder.rmdir()

    def test_refuses_a_missing_or_foreign_record(self):
        cases = [(None, "no suite.json in"), ("{", "is not JSON"), ("[1]", "has format None"),
                 ('{"format": 2}', "has format 2; this tool reads format 1")]
        for text, message in cases:
            if text is not None:
                (self.folder / "suite.json").write_text(text)
            with self.assertRaisesRegex(suite_record.RecordError, message, msg=text):
                suite_record.load(self.folder)

    def test_finds_a_program_by_name(self):
        record = {"format": 1, "programs": [{"name": "smooth2", "version": 2}]}
        (self.folder / "suite.json").write_text(json.dumps(record))
        loaded = suite_record.load(self.folder)
        self.assertEqual(suite_record.program(loaded, "smooth2")["version"], 2)
        with self.assertRaisesRegex(suite_record.RecordError, "no program smooth9"):
            suite_record.program(loaded, "smooth9")


class ThisBuildsRecord(unittest.TestCase):
    """The record that CMake wrote for the build under test."""

    @classmethod
    def setUpClass(cls):
        cls.record = suite_record.load(BUILD)

    def test_names_programs_that_exist_with_their_sources(self):
        repository = Path(__file__).resolve().parent.parent
        for entry in self.record["programs"]:
            self.assertTrue(os.access(entry["path"], os.X_OK), entry["path"])
            self.assertTrue((repository / entry["source"]).is_file(), entry["source"])
            self.assertGreater(suite_record.regions_per_pass(entry, 20, 23, self.record["radius"]), 0)
        self.assertTrue(os.access(self.record["tools"]["make_picture"], os.X_OK))

    def test_holds_the_header_that_smooth1_prints(self):
        with tempfile.TemporaryDirectory() as work:
            subprocess.run([self.record["tools"]["make_picture"], "3", "2", "Zelbo.ppm"], cwd=work,
                           check=True)
            smooth1 = suite_record.program(self.record, "smooth1")["path"]
            out = subprocess.run([smooth1], cwd=work, check=True, capture_output=True, text=True,
                                 env=dict(os.environ, OMP_NUM_THREADS="1")).stdout
        self.assertEqual(out.split("\n")[0], self.record["header"])


def main():
    global suite_record, BUILD
    parser = argparse.ArgumentParser()
    parser.add_argument("--tools", required=True, type=Path)
    parser.add_argument("--build", required=True, type=Path)
    args, rest = parser.parse_known_args()
    BUILD = args.build
    sys.dont_write_bytecode = True  # no __pycache__ in the source tree
    sys.path.insert(0, str(args.tools))
    from sweeplib import record
    suite_record = record
    unittest.main(argv=[sys.argv[0], *rest])


if __name__ == "__main__":
    main()
