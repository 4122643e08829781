"""Tests of tools/sweeplib/record.py: the loader of the build record and its
evaluator of the regions-per-pass formulas.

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

SMOOTH1_REGIONS = "cols * sum(min(y + radius, rows - 1) - max(y - radius, 0) + 1 for y in range(rows))"


def window_rows_entered(rows, cols, radius):
    """Version 1's regions, one per window row of every output pixel, counted
    one by one."""
    return sum(1 for y in range(rows) for _ in range(cols)
               for window_y in range(y - radius, y + radius + 1) if 0 <= window_y < rows)


class Formulas(unittest.TestCase):
    def test_counts_match_a_count_one_by_one(self):
        # rows x cols: one pixel, a row, a column, smaller than the window, larger.
        for rows, cols in ((1, 1), (1, 40), (40, 1), (5, 7), (9, 9), (30, 3), (20, 23)):
            for radius in (0, 1, 8):
                entry = {"regions_per_pass": SMOOTH1_REGIONS}
                self.assertEqual(suite_record.regions_per_pass(entry, rows, cols, radius),
                                 window_rows_entered(rows, cols, radius), (rows, cols, radius))

    def test_arithmetic(self):
        cases = [("rows * cols", 12), ("rows", 3), ("1", 1), ("-rows + +cols", 1),
                 ("cols // rows", 1), ("cols % rows", 1), ("max(rows, cols) - min(rows, cols)", 1),
                 ("sum(range(rows))", 3), ("sum(2 * x for x in range(rows))", 6), ("radius", 8)]
        for formula, expected in cases:
            self.assertEqual(suite_record.regions_per_pass({"regions_per_pass": formula}, 3, 4),
                             expected, formula)

    def test_refuses_anything_but_integer_arithmetic(self):
        cases = ["__import__('os').system('false')", "rows.bit_length()", "open('x')",
                 "rows ** 2", "rows / 2", "1.5", "'text'", "[rows]", "lambda: 1", "depth",
                 "min(rows, key=abs)", "sum(y for y in range(rows) if y)",
                 "sum(y for y in range(rows) for z in range(y))", "sum(rows)", "rows // 0",
                 "range(10 * 10 * 10 * 10 * 10 * 10 * 10 * 10 * 10)", "rows <", "rows < cols",
                 "(y := 1)", "rows if cols else 0", "sum((y, y) for y in range(rows))"]
        for formula in cases:
            with self.assertRaises(suite_record.RecordError, msg=formula):
                suite_record.regions_per_pass({"regions_per_pass": formula}, 3, 4)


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
