"""Tests of the sweep tools' package on two small hand-made result folders, one/ and two/: smooth3
and smooth4 on a 6 x 4 picture at 1 and 2 threads, two repetitions each, with the region costs;
two/ is another host whose times are twice one/'s. Copies of them with other runs (with_times)
give cells enough runs for intervals.

Usage: sweeplib_test.py [unittest arguments]
"""

import contextlib
import csv
import io
import itertools
import json
import math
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
from unittest import mock

HERE = Path(__file__).resolve().parent
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, str(HERE.parent.parent / "tools"))
from sweeplib import history, results, runner, stats  # noqa: E402
from sweeplib.report import console, gnuplot, markdown  # noqa: E402
from sweeplib.report.content import Report, half_width_words, verdict_words  # noqa: E402

sys.path.insert(0, str(HERE.parent.parent / "tools" / "benchmarks"))
import verdict_error_rate  # noqa: E402

ONE, TWO = HERE / "one", HERE / "two"
REPORT_TOOL = HERE.parent.parent / "tools" / "sweep-report"
HEADER = "                   \t\tVersion3\tVersion4"


def report_of(*folders, baseline=None):
    return Report(list(folders), [results.load_result(folder) for folder in folders], baseline)


def with_times(times):
    """A change of a result whose runs become times: {(program, threads): [seconds, ...]}."""
    def change(result):
        result["runs"] = [{"build": "b", "series": "bundled", "program": program, "threads": threads,
                           "repetition": number, "seconds": seconds}
                          for (program, threads), cell in times.items()
                          for number, seconds in enumerate(cell, start=1)]
    return change


def disturbed(times):
    """A change of a result whose runs become times, the second of smooth4 at 2 threads losing 30 % of
    its call on core 3."""
    def change(result):
        with_times(times)(result)
        for run in result["runs"]:
            lost = 0.3 * run["seconds"] if (run["program"], run["threads"], run["repetition"]) == ("smooth4", 2, 2) else 0
            run["taken"] = {"0": 0.0, "3": lost}
    return change


def scaled(cell, factor):
    return [round(seconds * factor, 3) for seconds in cell]


# Six runs of each cell of one/, tight (half-width 1 %) but for smooth4 at 2 threads (10 %).
SIX = {("smooth3", 1): [0.200, 0.202, 0.198, 0.202, 0.198, 0.200],
       ("smooth3", 2): [0.120, 0.122, 0.118, 0.120, 0.120, 0.122],
       ("smooth4", 1): [0.150, 0.151, 0.149, 0.150, 0.150, 0.151],
       ("smooth4", 2): [0.080, 0.088, 0.072, 0.081, 0.079, 0.080]}
smooth4_disturbed = disturbed(SIX)


def run_report(*arguments, **popen):
    return subprocess.run([sys.executable, REPORT_TOOL, *map(str, arguments)], capture_output=True, text=True,
                          **popen)


def fake_gnuplot(folder, script):
    """A gnuplot command in folder, a shell script, and the environment that finds it first."""
    folder.mkdir(exist_ok=True)
    (folder / "gnuplot").write_text("#!/bin/sh\n" + script)
    (folder / "gnuplot").chmod(0o755)
    return dict(os.environ, PATH=f"{folder}:{os.environ['PATH']}")


# Writes a truncated picture under the first name it was told, then fails.
# The names of the pictures a script of the report's draws, one a line.
PICTURES_DRAWN = "sed -n 's/^do for \\[picture in \"\\(.*\\)\"\\] {$/\\1/p' | tr ' ' '\\n'"
FAILING_GNUPLOT = (f"name=$({PICTURES_DRAWN} | head -n 1)\n"
                   "printf x > \"$name\"\necho 'gnuplot: out of luck' >&2\nexit 1\n")


def spoil(path, key, value):
    """Sets the field at path (keys and indexes) of a result to value."""
    def change(result):
        holder = result
        for step in path:
            holder = holder[step]
        holder[key] = value
    return change


def spoilt_fields():
    """Spoilt fields of one/'s result: (how the result is spoilt, the field named and why)."""
    def two_series(result):
        result["series"].append(dict(result["series"][0]))

    def repeated_run(result):
        result["runs"].append(dict(result["runs"][0]))

    record, program = ["builds", 0, "record"], ["builds", 0, "record", "programs", 1]
    return [
        (spoil(["runs", 0], "seconds", -1), r"runs\[0\]\.seconds: -1 is less than the minimum of 0"),
        (spoil(["runs", 0], "seconds", float("nan")), r"runs\[0\]\.seconds: 'NaN' is not of type 'number'"),
        (spoil(["runs", 0], "seconds", float("inf")), r"runs\[0\]\.seconds: 'Infinity' is not of type"),
        (spoil(["runs", 1], "seconds", "0.2"), r"runs\[1\]\.seconds: '0\.2' is not of type 'number'"),
        (spoil(["runs", 2], "threads", 0), r"runs\[2\]\.threads: 0 is less than the minimum of 1"),
        (spoil(["runs", 0], "threads", True), r"runs\[0\]\.threads: True is not of type 'integer'"),
        (spoil(["runs", 0], "threads", 2.0), r"runs\[0\]\.threads: 2\.0 is not of type 'integer'"),
        (spoil(["runs", 0], "program", "smooth9"),
         r"runs\[0\]\.program: 'smooth9' is not one of the bundled series' programs of build b"),
        (spoil(["runs", 0], "series", "large"), r"runs\[0\]\.series: 'large' is not one of the series"),
        (spoil(["runs", 0], "build", "other"), r"runs\[0\]\.build: 'other' is not one of the builds \(b\)"),
        (repeated_run, r"runs\[8\]\.repetition: 1 is listed twice in its cell"),
        (spoil(["region_costs", 1], "seconds", float("nan")), r"region_costs\[1\]\.seconds: 'NaN'"),
        (spoil(["series", 0, "programs"], 0, "smooth9"), r"series\[0\]\.programs\[0\]: 'smooth9' is no program"),
        (spoil(["series", 0, "picture"], "rows", "4"), r"series\[0\]\.picture\.rows: '4' is not of type"),
        (two_series, r"series\[1\]: 'bundled' is the name of an earlier one"),
        (spoil(["options", "threads"], 0, 0), r"options\.threads\[0\]: 0 is less than the minimum of 1"),
        (spoil(["machine"], "load_average", None), r"machine\.load_average: None is not of type 'object'"),
        (spoil(["machine", "load_average"], "start", []), r"machine\.load_average\.start: \[\] "),
        (spoil(["machine"], "kernel", 6), r"machine\.kernel: 6 is not of type 'string'"),
        (spoil(["machine"], "topology", 5), r"machine\.topology: 5 is not of type 'object', 'null'"),
        (spoil(["environment"], "variables", []), r"environment\.variables: \[\] is not of type 'object'"),
        (spoil(["environment", "per_run"], "OMP_PLACES", 1), r"environment\.per_run\.OMP_PLACES: 1 is not of"),
        (spoil(["environment"], "pinning", None), r"environment\.pinning: None is not of type 'string'"),
        (spoil(["builds", 0], "settings", "OMP_WAIT_POLICY=passive"), r"builds\[0\]\.settings: 'OMP_WAIT_POL"),
        (spoil(record, "build_type", 1), r"builds\[0\]\.record\.build_type: 1 is not of type 'string'"),
        (spoil(record, "filter_flags", ["-O3"]), r"builds\[0\]\.record\.filter_flags: \['-O3'\] is not of"),
        (spoil(record, "passes", "5"), r"builds\[0\]\.record\.passes: '5' is not of type 'integer'"),
        (spoil(record, "cell_decimals", 12), r"builds\[0\]\.record\.cell_decimals: 12 is greater than"),
        (spoil(record, "row_start", 5), r"builds\[0\]\.record\.row_start: 5 is not of type 'string'"),
        (spoil(record + ["parts", 1], "colour", "red"), r"builds\[0\]\.record\.parts\[1\]\.colour: 'red' does not match"),
        (spoil(record + ["parts", 3], "word", "cerrojo"),
         r"builds\[0\]\.record\.parts\[3\]\.word: 'cerrojo' is that of a part before it"),
        (lambda result: result["builds"][0]["record"]["parts"].clear(),
         r"builds\[0\]\.record\.parts: \[\] (should be non-empty|is too short)"),
        (lambda result: result["part_runs"].append({"build": "b", "threads": 1, "repetition": 1, "seconds": 0.1,
                                                    "series": "bundled", "program": "smooth4",
                                                    "parts": {"work": 0.09, "serial": 0.01}}),
         r"part_runs\[0\]\.parts: work, serial, where build b's table has serial, regions, lock, imbalance, work$"),
        (lambda result: result["builds"][0]["record"]["programs"][1].pop("shared_loop"),
         r"builds\[0\]\.record\.programs\[1\]: 'shared_loop' is a required property"),
        (spoil(program, "regions_per_pass", "(" * 200000 + "rows" + ")" * 200000),
         r"builds\[0\]\.record\.programs\[1\] \(smooth4\)\.regions_per_pass: '\(+\.\.\., where its "
         r"shared loop output_rows gives 'one'$"),
        (spoil(program, "shared_loop", "diagonals"),
         r"builds\[0\]\.record\.programs\[1\] \(smooth4\)\.shared_loop: 'diagonals' is not one of"),
        (spoil([], "runs", {}), r"runs: \{\} is not of type 'array'"),
        (spoil([], "baseline", "../earlier"), r"baseline: '\.\./earlier' is not of type 'object', 'null'"),
        (spoil([], "core_pairs", {"build": "b", "cores": ["0", "1"], "out_of_line": None, "taken": None,
                                  "pairs": [{"cores": ["0", "1"], "region_seconds": 1e-6, "line_seconds": 2e-7}],
                                  "shares": {"0": 0.97, "1": 1.5}}),
         r"core_pairs\.shares\['1'\]: 1\.5 is greater than the maximum of 1"),
    ]


class Scratch(unittest.TestCase):
    def setUp(self):
        self.root = Path(tempfile.mkdtemp(prefix="sweeplib-test-"))
        self.addCleanup(shutil.rmtree, self.root)

    def changed_copy(self, folder, name, change):
        """A copy of folder whose result.json went through change."""
        copy = self.root / name
        shutil.copytree(folder, copy)
        result = json.loads((copy / results.RESULT_NAME).read_text())
        change(result)
        (copy / results.RESULT_NAME).write_text(json.dumps(result))
        return copy


class Results(Scratch):
    def test_loads_a_result_folder_and_refuses_what_isnt_one_naming_why(self):
        self.assertEqual(results.load_result(ONE)["machine"]["host"], "alpha")
        spoilt = self.root / "spoilt"
        spoilt.mkdir()
        (spoilt / results.RESULT_NAME).write_text("{")
        cases = [(self.root / "none", "no result.json in .*: not a sweep result folder"),
                 (spoilt, "result.json is not a sweep result"),
                 (self.changed_copy(ONE, "format", lambda result: result.update(format=2)),
                  "has result format 2; this tool reads format 1$")]
        for folder, message in cases:
            with self.subTest(folder=folder.name):
                with self.assertRaisesRegex(results.ResultError, message):
                    results.load_result(folder)

    def test_refuses_each_spoilt_field_in_one_line_naming_it(self):
        cases = spoilt_fields()
        for number, (change, message) in enumerate(cases):
            with self.subTest(message=message):
                folder = self.changed_copy(ONE, f"case{number}", change)
                with self.assertRaises(results.ResultError) as raised:
                    results.load_result(folder)
                self.assertRegex(str(raised.exception), f"^{folder / results.RESULT_NAME}: {message}")
                self.assertNotIn("\n", str(raised.exception))

    def test_writes_runs_csv_and_result_json_that_read_back(self):
        result = results.load_result(ONE)
        output = self.root / "new" / "folder"
        results.write_result_files(output, result)
        self.assertEqual((output / results.RUNS_NAME).read_text(), (ONE / results.RUNS_NAME).read_text())
        written = results.load_result(output)
        derived = ("cells", "part_cells", "taken_from", "warnings")
        self.assertEqual({key: value for key, value in written.items() if key not in derived}, result)
        self.assertEqual(written["warnings"], [])

    def test_every_cell_gets_its_interval_in_result_json_and_in_runs_csvs_summary_rows(self):
        result = results.load_result(self.changed_copy(ONE, "six", with_times({**SIX, ("smooth3", 2): [0.1] * 5})))
        output = self.root / "written"
        results.write_result_files(output, result)
        cells = {(cell["program"], cell["threads"]): cell
                 for cell in json.loads((output / results.RESULT_NAME).read_text())["cells"]}
        self.assertEqual(cells["smooth3", 1], {"build": "b", "series": "bundled", "program": "smooth3",
                                               "threads": 1, "runs": 6, "median": 0.2, "interval": [0.198, 0.202],
                                               "half_width": cells["smooth3", 1]["half_width"], "flag": None,
                                               "disturbed": None})
        self.assertAlmostEqual(cells["smooth3", 1]["half_width"], 0.01)
        self.assertEqual(cells["smooth4", 2]["flag"], "wide")
        self.assertEqual((cells["smooth3", 2]["interval"], cells["smooth3", 2]["flag"]), (None, "too few runs"))

        with (output / results.RUNS_NAME).open(newline="") as file:
            rows = list(csv.DictReader(file))
        runs = [row for row in rows if row["kind"] == "run"]
        self.assertEqual(len(runs), 23)
        self.assertEqual(list(runs[0].values())[:7], ["b", "bundled", "smooth3", "1", "1", "0.200000000", ""])
        summary = {(row["program"], row["threads"]): row for row in rows if row["kind"] == "median"}
        self.assertEqual(len(summary), 4)
        self.assertEqual([summary["smooth4", "2"][key] for key in ("repetition", "seconds", "runs", "low", "high",
                                                                   "flag")], ["", "0.080000000", "6", "0.072000000",
                                                                              "0.088000000", "wide"])
        self.assertEqual([summary["smooth3", "2"][key] for key in ("low", "high", "flag")], ["", "", "too few runs"])

    def test_a_busy_machine_is_warned_of_in_result_json(self):
        busy = results.load_result(self.changed_copy(ONE, "busy", spoil(["machine", "load_average", "start"], 0, 2.5)))
        results.write_result_files(self.root / "busy-out", busy)
        self.assertEqual(json.loads((self.root / "busy-out" / results.RESULT_NAME).read_text())["warnings"],
                         ["warning: the machine is busy (load average 2.50 over the last minute): runs with more "
                          "threads than idle processors will be slow and erratic"])
        busy["machine"]["load_average"]["start"][0] = 0.99
        self.assertEqual(results.warnings(busy), [])

    def test_a_failed_write_names_the_file_and_leaves_the_old_one_and_no_temporary(self):
        target = self.root / "kept.txt"
        target.write_text("old")
        (self.root / "blocked").mkdir()
        with self.assertRaisesRegex(results.ResultError, "cannot write .*blocked: "):
            results.write_atomically(self.root / "blocked", "new")
        self.assertEqual(target.read_text(), "old")
        self.assertEqual(sorted(path.name for path in self.root.iterdir()), ["blocked", "kept.txt"])

    def test_an_output_folder_under_a_file_is_refused_before_anything_is_made(self):
        a_file = self.root / "a-file"
        a_file.write_text("")
        with self.assertRaisesRegex(results.ResultError, f"cannot use {a_file / 'out'} for the results: "
                                                         f"{a_file} is a file"):
            results.check_output_folder(a_file / "out")


class Stats(unittest.TestCase):
    def test_the_median_interval_takes_the_known_order_statistics(self):
        # Rank k of the lower end (the upper is n + 1 - k) of the 95 % interval, from the binomial law.
        ranks = {6: 1, 7: 1, 8: 1, 9: 2, 10: 2, 11: 2, 12: 3, 13: 3, 14: 3, 15: 4, 16: 4, 17: 5, 18: 5, 19: 5, 20: 6}
        for count, rank in ranks.items():
            with self.subTest(runs=count):
                self.assertEqual(stats.median_interval_rank(count), rank)
                times = [float(value) for value in range(count, 0, -1)]  # 1 .. count, reversed
                self.assertEqual(stats.median_interval(times), (rank, count + 1 - rank))
        for count in range(1, 6):
            self.assertIsNone(stats.median_interval([1.0] * count))
        self.assertEqual(stats.LEAST_RUNS, 6)

    def test_a_cell_is_flagged_when_its_interval_is_wide_or_missing(self):
        cases = [([1.0, 0.98, 1.02, 1.0, 1.0, 1.0], 0.02, None),  # exactly 2 %: not wide
                 ([1.0, 0.979, 1.02, 1.0, 1.0, 1.0], 0.0205, "wide"),
                 ([0.1] * 6, 0.0, None),
                 ([1.0] * 5, None, "too few runs"),
                 ([0.0] * 6, math.inf, "wide")]
        for times, half_width, flag in cases:
            with self.subTest(times=times):
                summary = stats.cell_summary(times)
                self.assertEqual(summary["flag"], flag)
                if half_width is None:
                    self.assertIsNone(summary["half_width"])
                else:
                    self.assertAlmostEqual(summary["half_width"], half_width)

    def test_the_rank_sum_law_is_counted_as_brute_force_enumerates_it(self):
        for n, m in [(1, 1), (2, 3), (3, 3), (4, 2), (4, 5), (5, 5)]:
            with self.subTest(n=n, m=m):
                counts = [0] * (n * m + 1)
                for ranks in itertools.combinations(range(n + m), n):
                    # U: the pairs whose first-sample value is the smaller one.
                    counts[sum(n + m - 1 - rank - (len(ranks) - 1 - index) for index, rank in enumerate(ranks))] += 1
                self.assertEqual(stats.rank_sum_counts(n, m), counts)

    def test_the_rank_sum_critical_values_are_the_tables(self):
        # One more than the two-sided 5 % critical U of the Mann-Whitney tables; None where none exists.
        cases = {(3, 3): None, (2, 5): None, (2, 8): 1, (3, 5): 1, (4, 4): 1, (5, 5): 3, (6, 6): 6, (8, 8): 14,
                 (10, 10): 24, (6, 10): 12, (15, 15): 65, (20, 20): 128}
        for (n, m), cut in cases.items():
            with self.subTest(n=n, m=m):
                self.assertEqual(stats.pooled_cut([(n, m)]), cut)
                self.assertEqual(stats.pooled_cut([(m, n)]), cut)
        # The normal law of large samples lands where counting does.
        for n, m in [(60, 80), (100, 100)]:
            self.assertLessEqual(abs(stats.pooled_cut([(n, m)], exact=False) - stats.pooled_cut([(n, m)], exact=True)),
                                 1)

    def test_hodges_lehmann_ratio_on_small_samples_is_what_brute_force_finds(self):
        # Hand-checked: every ratio is a power of two, 2^-4 .. 2^2, of median 2^-1; c = 1 for 4 and 4.
        estimate, interval = stats.pooled_ratio([([1, 2, 4, 8], [2, 4, 8, 16])])
        for value, expected in zip((estimate, *interval), (0.5, 2**-4, 4.0)):
            self.assertAlmostEqual(value, expected)
        self.assertEqual(stats.pooled_ratio([([1, 2, 4], [2, 4, 8])]), (0.5, None))  # too few runs
        self.assertEqual(stats.pooled_ratio([([0.0, 1], [1, 2, 3, 4])]), (None, None))
        # The interval is the shifts of log times that a two-sided 5 % rank-sum test keeps: brute force
        # tests shifts just inside and outside both ends.
        samples = [([0.91, 0.95, 1.02, 0.99, 0.97, 0.93], [1.00, 1.04, 1.10, 0.98, 1.07, 1.02, 1.05]),
                   ([2.0, 2.5, 2.2, 2.1, 3.0], [1.0, 1.2, 1.1, 1.05, 0.9, 1.3, 1.15, 1.0])]
        for times, baseline in samples:
            with self.subTest(times=times):
                estimate, (low, high) = stats.pooled_ratio([(times, baseline)])
                pairs = sorted(math.log(a / b) for a in times for b in baseline)
                self.assertAlmostEqual(math.log(estimate), (pairs[len(pairs) // 2 - 1] + pairs[len(pairs) // 2]) / 2
                                       if len(pairs) % 2 == 0 else pairs[len(pairs) // 2])
                cut = stats.pooled_cut([(len(times), len(baseline))])

                def kept(shift):
                    above = sum(math.log(a) - shift > math.log(b) for a in times for b in baseline)
                    return cut <= above <= len(pairs) - cut

                for end in (low, high):
                    self.assertTrue(kept(math.log(end) + (1e-9 if end == low else -1e-9)))
                    self.assertFalse(kept(math.log(end) + (-1e-9 if end == low else 1e-9)))

    def test_the_four_words_of_an_interval(self):
        cases = [((0.23, 3.83), "undecided"), ((1.00, 1.50), "undecided"), ((0.67, 2.00), "undecided"),
                 ((0.73, 6.01), "undecided"), ((0.9, 1.0), "undecided"), ((1.0, 1.3), "undecided"),
                 ((0.975, 1.01), "undecided"), (None, "undecided"),
                 ((0.98, 1.02), "the same"), ((0.98, 0.99), "the same"), ((1.01, 1.02), "the same"),
                 ((0.97, 0.99), "faster"), ((0.979, 0.999), "faster"), ((0.5, 0.9), "faster"), ((0.85, 0.92), "faster"),
                 ((1.001, 1.021), "slower"), ((1.1, 1.3), "slower"), ((1.5, 1.5), "slower")]
        for interval, verdict in cases:
            with self.subTest(interval=interval):
                self.assertEqual(stats.verdict(interval), verdict)

    def test_pooled_pairs_of_cells_and_the_exact_p_value(self):
        # Pooled, the law is the product of each pair's: 4 and 4 runs twice give (70 orders)^2.
        cumulative, total = stats.rank_sum_law(((4, 4), (4, 4)))
        self.assertEqual(total, 70 * 70)
        self.assertEqual(cumulative[0], 1)
        self.assertEqual(cumulative[-1], total)
        # Fully apart: two-sided 2 / C(12, 6) for six against six; pooled, 2 / 70^2.
        self.assertAlmostEqual(stats.rank_sum_p_value([([1.0] * 6, [2.0] * 6)]), 2 / 924)
        self.assertAlmostEqual(stats.rank_sum_p_value([([1, 2, 3, 4], [5, 6, 7, 8])] * 2), 2 / 4900)
        self.assertEqual(stats.rank_sum_p_value([([1.0] * 6, [1.0] * 6)]), 1.0)
        # Two pairs of cells pooled: one ratio for both, of a narrower interval than one pair's.
        pair = ([1.1, 1.2, 1.15, 1.3, 1.25, 1.18], [1.0, 1.02, 0.98, 1.01, 0.99, 1.03])
        alone, (low, high) = stats.pooled_ratio([pair])
        doubled = ([2 * t for t in pair[0]], [2 * t for t in pair[1]])
        ratio, interval = stats.pooled_ratio([pair, doubled])
        self.assertAlmostEqual(ratio, alone)
        self.assertLess(interval[1] - interval[0], high - low)
        # The counted law's cut is the normal law's within one, pooled too.
        sizes = ((20, 20), (20, 20), (6, 6))
        self.assertLessEqual(abs(stats.pooled_cut(sizes, exact=True) - stats.pooled_cut(sizes, exact=False)), 1)
        # The runs a comparison of many cells needs: 6 against 6 decide among at most 23 verdicts.
        self.assertEqual([stats.least_runs_for(count) for count in (0, 1, 23, 24, 85, 86)], [6, 6, 6, 7, 7, 8])

    def test_cells_differ_in_direction_where_no_one_ratio_is_common_to_them(self):
        cases = [([(0.5, (0.4, 0.6)), (1.5, (1.3, 1.7))], True),
                 ([(0.63, (0.36, 1.24)), (8.3, (4.5, 44.2)), (9.0, (5.0, 30.0))], True),
                 # Ratios both ways whose intervals meet: undecided cells that can share one ratio.
                 ([(0.75, (0.24, 2.0)), (1.73, (0.5, 15.87))], False),
                 # One way, however far apart; or within 2 % of 1.
                 ([(1.1, (1.05, 1.15)), (3.0, (2.5, 3.5))], False), ([(0.99, (0.985, 0.995)), (1.5, (1.4, 1.6))], False),
                 ([(0.5, None), (1.5, (1.3, 1.7))], False)]
        for cells, differ in cases:
            with self.subTest(cells=cells):
                self.assertEqual(stats.differ_in_direction(cells), differ)

    def test_holms_step_down_stops_at_the_first_interval_holding_1(self):
        random = __import__("random").Random(34)
        draw = lambda runs, ratio, noise: [ratio * math.exp(random.gauss(0, noise)) for _ in range(runs)]  # noqa: E731
        # x: 1 % slower at 0.05 % noise and 20 runs, the same (its interval wholly above 1 and within
        # 2 %), of the smaller p-value; y: 10 % slower at 3 %, 12 runs. p and q: 3 % apart by ranks
        # at 10 and 12 runs, of p-values 0.029 and 0.039, each slower alone.
        x, y = [(draw(20, 1.01, 0.0005), draw(20, 1.0, 0.0005))], [(draw(12, 1.10, 0.03), draw(12, 1.0, 0.03))]
        steps = [[1 + 0.01 * rank for rank in range(runs)] for runs in (10, 12)]
        p, q = ([([value + 0.0305 for value in baseline], baseline)] for baseline in steps)
        cases = {"y alone": ([y], ["slower"]), "p alone": ([p], ["slower"]), "q alone": ([q], ["slower"]),
                 "a the same wholly above 1 goes on to the next": ([x, y], ["the same", "slower"]),
                 "p holds 1 at 97.5 %, which stops the step-down before q": ([p, q], ["undecided", "undecided"])}
        for name, (family, verdicts) in cases.items():
            with self.subTest(name):
                self.assertEqual([one["verdict"] for one in stats.holm_verdicts(family)], verdicts)

    def test_the_family_wise_rate_holds_under_the_sweeps_stopping_rule(self):
        # Summaries of identical builds whose cells the sweep's plan runs until its rule stops them,
        # of three laws at 10 to 40 cells: at most 5 % of them name a false difference, and each
        # comparison alone at 95 % at most 5 % of the time (each within two standard errors of
        # so few summaries; tools/benchmarks/verdict_error_rate.py simulates 2,000 a law).
        random = __import__("random").Random(36)
        decided = (stats.FASTER, stats.SLOWER)
        for law in list(verdict_error_rate.LAWS)[:3]:
            summaries, false, cells, alone = 100, 0, 0, 0
            for _ in range(summaries):
                family, _ = verdict_error_rate.simulated_summary(verdict_error_rate.LAWS[law](random),
                                                                 random.randint(10, 40), random)
                false += any(one["verdict"] in decided for one in stats.holm_verdicts(family))
                cells += len(family)
                alone += sum(stats.verdict(stats.pooled_ratio(pairs)[1]) in decided for pairs in family)
            with self.subTest(law):
                self.assertLessEqual(false / summaries, 0.05 + 2 * math.sqrt(0.05 * 0.95 / summaries))
                self.assertLessEqual(alone / cells, 0.05 + 2 * math.sqrt(0.05 * 0.95 / cells))

    def test_holm_holds_one_error_rate_per_summary_and_the_adaptive_rule_covers_the_median(self):
        random = __import__("random").Random(26)
        draw = lambda runs, ratio=1.0: [ratio * math.exp(random.gauss(0, 0.05)) for _ in range(runs)]  # noqa: E731
        decided = (stats.FASTER, stats.SLOWER)
        # 600 summaries of 15 cells of identical laws, 6 runs each: Holm's step-down names a
        # difference in at most 5 % of the summaries; each cell at 95 % alone, in half of them.
        summaries, holm, alone = 600, 0, 0
        for _ in range(summaries):
            family = [[(draw(6), draw(6))] for _ in range(15)]
            holm += any(one["verdict"] in decided for one in stats.holm_verdicts(family))
            alone += any(stats.verdict(stats.pooled_ratio(pairs)[1]) in decided for pairs in family)
        self.assertLessEqual(holm / summaries, 0.05)
        self.assertGreater(alone / summaries, 0.3)
        # Yet 20 % slower in every cell, with 7 runs, is found in each of 24 cells.
        found = stats.holm_verdicts([[(draw(7, 1.2), draw(7))] for _ in range(24)])
        self.assertEqual({one["verdict"] for one in found}, {stats.SLOWER})
        self.assertTrue(all(one["interval"][0] < 1.2 < one["interval"][1] for one in found))
        # The adaptive rule (quick runs: the most runs, not the time, end a wide cell) leaves the
        # 95 % interval of the median covering it at least 95 % of the time, whatever the spread;
        # stopping as soon as that interval itself is narrow covers it less.
        repetitions = runner.Repetitions()
        cell = runner.Step(None, "s", "p", 1, 0, "")
        stopping_on_95 = lambda times: stats.cell_summary(times)["flag"] is None  # noqa: E731
        for spread in (0.03, 0.04, 0.05):
            covered = {"rule": 0, "on the 95 % interval": 0}
            trials = 1500
            for _ in range(trials):
                times = []
                while not repetitions.finished(cell, [(times, 0.0)]):
                    times.append(math.exp(random.gauss(0, spread)))
                covered["rule"] += stats.median_interval(times)[0] <= 1 <= stats.median_interval(times)[1]
                times = []
                while len(times) < repetitions.most and not (len(times) >= 6 and stopping_on_95(times)):
                    times.append(math.exp(random.gauss(0, spread)))
                covered["on the 95 % interval"] += stats.median_interval(times)[0] <= 1 <= stats.median_interval(times)[1]
            with self.subTest(spread=spread):
                self.assertGreaterEqual(covered["rule"] / trials, 0.95)
        self.assertLess(covered["on the 95 % interval"] / trials, covered["rule"] / trials)


class Content(Scratch):
    def test_one_folders_cells_hold_their_medians_and_expected_times(self):
        report = report_of(ONE)
        (block,) = report.blocks
        rows = {(row["entry"]["name"], row["threads"]): row for row in block["rows"]}
        self.assertEqual(sorted(rows), [("smooth3", 1), ("smooth3", 2), ("smooth4", 1), ("smooth4", 2)])
        self.assertAlmostEqual(rows["smooth3", 2]["median"], 0.120)
        self.assertAlmostEqual(rows["smooth3", 2]["one_thread"], 0.210)
        # smooth3: 5 passes of 4 regions at the median 5 us; the one-thread time less its 20 regions at
        # 2 us, and the busiest of 2 threads takes 3 of the 6 columns.
        model = rows["smooth3", 2]["model"]
        self.assertEqual(model["regions"], 20)
        self.assertAlmostEqual(model["regions_time"], 20 * 5e-6)
        self.assertAlmostEqual(model["work"], (0.210 - 20 * 2e-6) / 2)
        self.assertAlmostEqual(rows["smooth4", 2]["model"]["expected"], 5 * 5e-6 + (0.160 - 5 * 2e-6) / 2)

    def test_the_table_has_the_programs_own_format_and_a_dash_where_a_program_did_not_run(self):
        self.assertEqual(report_of(ONE).table_lines(report_of(ONE).blocks[0]),
                         [HEADER, "Numero de hilos: 1\t\t0.210\t\t0.160", "Numero de hilos: 2\t\t0.120\t\t0.080"])

        def without_smooth4_at_two_threads(result):
            result["runs"] = [run for run in result["runs"] if (run["program"], run["threads"]) != ("smooth4", 2)]

        report = report_of(self.changed_copy(ONE, "fewer", without_smooth4_at_two_threads))
        self.assertEqual(report.table_lines(report.blocks[0])[2], "Numero de hilos: 2\t\t0.120\t\t-")

    def test_the_table_takes_the_format_the_builds_record_carries(self):
        def another_format(result):
            for build in result["builds"]:
                build["record"].update(row_start="Threads ", cell_start=" | ", cell_decimals=5)

        report = report_of(self.changed_copy(ONE, "format", another_format))
        (block,) = report.blocks
        self.assertEqual(report.table_lines(block),
                         [HEADER, "Threads 1 | 0.21000 | 0.16000", "Threads 2 | 0.12000 | 0.08000"])
        summary = markdown.summary(report)
        self.assertIn("| Version3 | 2 | ", summary)
        self.assertIn(" | 0.12000 | ", summary)
        self.assertNotIn(" | 0.120 | ", summary)

    def test_folders_are_named_by_host_and_by_folder_where_hosts_repeat(self):
        self.assertEqual(report_of(ONE, TWO).names, ["alpha", "beta"])
        same_host = self.changed_copy(TWO, "again", lambda result: result["machine"].update(host="alpha"))
        self.assertEqual(report_of(ONE, same_host).names, ["one", "again"])

    def test_a_series_on_different_pictures_stays_out_of_the_comparison(self):
        other = self.changed_copy(TWO, "other", lambda result: result["series"][0]["picture"].update(
            sha256="cd" * 32, cols=8))
        with self.assertRaisesRegex(results.ResultError, "nothing to compare in .*: the bundled series ran on "
                                                         "different pictures"):
            report_of(ONE, other)

        def with_large(sha256, cols):
            def change(result):
                result["series"].append({**result["series"][0], "name": "large", "picture": {
                    **result["series"][0]["picture"], "sha256": sha256, "cols": cols}})
                result["runs"] += [{**run, "series": "large"} for run in result["runs"]]
            return change

        first = self.changed_copy(ONE, "first", with_large("01" * 32, 30))
        second = self.changed_copy(TWO, "second", with_large("02" * 32, 40))
        report = report_of(first, second)
        self.assertEqual([block["series"]["name"] for block in report.compared], ["bundled", "bundled"])
        self.assertEqual(report.not_compared_line(), f"not compared: the large series ran on different "
                                                     f"pictures ({first} 30 x 4, {second} 40 x 4)")


    def test_series_on_the_same_picture_compare_whatever_their_names(self):
        def renamed(name, sha256=None):
            def change(result):
                result["series"][0]["name"] = name
                if sha256:
                    result["series"][0]["picture"]["sha256"] = sha256
                for run in result["runs"]:
                    run["series"] = name
            return change

        def plus_chosen(result):
            renamed("bundled", "cd" * 32)(result)
            result["series"].append({**result["series"][0], "name": "chosen",
                                     "picture": {**result["series"][0]["picture"], "sha256": "ab" * 32}})
            result["runs"] += [{**run, "series": "chosen"} for run in result["runs"]]

        chosen = self.changed_copy(TWO, "chosen", renamed("chosen"))
        report = report_of(ONE, chosen)
        self.assertEqual([(block["label"], block["series"]["name"]) for block in report.compared],
                         [("alpha b", "bundled"), ("beta b", "chosen")])
        self.assertEqual(report.uncompared, {})
        summary = markdown.summary(report)
        self.assertIn("| bundled / chosen | Version4 | 2 | 0.080 | 0.160 |", summary)
        self.assertNotIn("not compared", summary)
        _, script = gnuplot.plot_files(report)
        self.assertIn("keyentry with lines lc black dt 2 title 'chosen'", script)

        # A folder with the bundled series on another picture and the first folder's picture chosen.
        both = self.changed_copy(TWO, "both", plus_chosen)
        report = report_of(ONE, both)
        self.assertEqual([(block["label"], block["series"]["name"]) for block in report.compared],
                         [("alpha b", "bundled"), ("beta b", "chosen")])
        self.assertEqual(report.not_compared_line(), f"not compared: the bundled series ran on different "
                                                     f"pictures ({ONE} 6 x 4, sha256 abababababab, {both} 6 x 4, "
                                                     "sha256 cdcdcdcdcdcd)")

        elsewhere = self.changed_copy(TWO, "elsewhere", renamed("chosen", "cd" * 32))
        with self.assertRaisesRegex(results.ResultError, f"^nothing to compare in {ONE}, {elsewhere}: they ran "
                                                         "no series on the same picture; give every sweep"):
            report_of(ONE, elsewhere)

    def test_cells_with_a_wide_interval_or_too_few_runs_are_warned_of_with_the_load_average(self):
        report = report_of(self.changed_copy(ONE, "six", with_times(SIX)))
        self.assertEqual(report.interval_warnings(report.blocks[0]), [
            "warning: the 95 % interval of the median is wider than ±2 % for Version4 at 2 (±10.0 %) threads "
            "(b, bundled; load average 0.50 at the start, 0.75 at the end)"])
        report = report_of(self.changed_copy(ONE, "five", with_times({**SIX, ("smooth3", 2): [0.1] * 5})))
        self.assertIn("warning: too few runs for a 95 % interval of the median: Version3 at 2 threads (b, bundled: "
                      "5 runs, at least 6 needed)", report.interval_warnings(report.blocks[0]))
        report = report_of(ONE)
        self.assertEqual(report.interval_warnings(report.blocks[0]), [
            "warning: too few runs for a 95 % interval of the median: every cell (b, bundled: 2 runs, at least 6 "
            "needed)"])

    def test_a_wide_half_width_never_reads_as_the_limit(self):
        for share, words in ((0.0204, "2.1 %"), (0.02, "2.0 %"), (0.01, "1.0 %"), (0.0, "0.0 %"), (math.inf, "∞")):
            self.assertEqual(half_width_words(share), words)

    def a_comparison(self):
        """one/ with six runs a cell, and two/ with Version3 twice as fast, Version4 as fast at one thread
        and half as slow again at two."""
        other = {("smooth3", 1): scaled(SIX["smooth3", 1], 0.5), ("smooth3", 2): scaled(SIX["smooth3", 2], 0.5),
                 ("smooth4", 1): [0.151, 0.149, 0.150, 0.150, 0.152, 0.148, 0.150],
                 ("smooth4", 2): scaled(SIX["smooth4", 2], 1.5)}
        return self.changed_copy(ONE, "one-six", with_times(SIX)), self.changed_copy(TWO, "two-six", with_times(other))

    def test_each_common_cell_gets_a_ratio_with_its_interval_and_a_verdict(self):
        first, second = self.a_comparison()
        report = report_of(first, second)
        self.assertEqual(report.baseline, "alpha b")
        compared, pooled = report.comparisons()
        self.assertEqual({key: {threads: cell["verdict"] for threads, cell in by_threads.items()}
                          for key, by_threads in compared["beta b"].items()},
                         {("bundled", "Version3"): {1: "faster", 2: "faster"},
                          ("bundled", "Version4"): {1: "the same", 2: "slower"}})
        ratio, (low, high) = (compared["beta b"]["bundled", "Version3"][2][key] for key in ("ratio", "interval"))
        self.assertAlmostEqual(ratio, 0.5, delta=0.006)
        self.assertTrue(low < ratio < high < 0.98)
        # Pooled over the thread counts, where they differ: undecided.
        self.assertEqual({key: one["verdict"] for key, one in pooled["beta b"].items()},
                         {("bundled", "Version3"): "faster", ("bundled", "Version4"): "undecided"})
        # Six verdicts, the first step's at 1 - 5 % / 6, the last's at 95 %, the rest between.
        levels = sorted(one["level"] for by_threads in compared["beta b"].values() for one in by_threads.values())
        self.assertTrue(all(0.95 <= level <= 1 - 0.05 / 6 for level in levels), levels)
        self.assertIn("among these 6 verdicts (4 cells, 2 pooled over thread counts) within 5 % (family-wise)",
                      report.family_words())
        self.assertEqual(report.comparison_lines(), [
            "beta b, bundled, Version3: 50 % faster (49-51 %) pooled over 1-2 threads; 50 % faster (49-51 %) at "
            "1-2 threads",
            "beta b, bundled, Version4: undecided (1.01, 1.00-1.50; would have seen ±32 %) pooled over 1-2 threads; "
            "50 % slower (35-67 %) at 2 threads, the same (1.00, 0.99-1.01; would have seen ±1 %) at 1"])
        records = {(record["version"], str(record["threads"])): record for record in report.verdict_records()}
        self.assertEqual(records["Version4", "2"]["words"], "50 % slower (35-67 %)")
        self.assertEqual(records["Version4", "[1, 2]"]["verdict"], "undecided")
        self.assertTrue(0.01 < records["Version4", "1"]["would_have_seen"] < 0.02)
        self.assertIsNone(records["Version4", "2"]["would_have_seen"])
        # Set against the other folder, by its host alone.
        self.assertEqual(report_of(first, second, baseline="beta").comparison_lines()[0],
                         "alpha b, bundled, Version3: 100 % slower (97-103 %) pooled over 1-2 threads; 100 % slower "
                         "(96-104 %) at 1-2 threads")
        for name, message in (("gamma", "--baseline gamma names none of the compared builds: alpha b, beta b"),
                              ("b", r"--baseline b names several \(alpha b, beta b\)")):
            with self.assertRaisesRegex(results.ResultError, message):
                report_of(first, second, baseline=name)

    def test_a_pooled_verdict_only_where_the_thread_counts_point_one_way(self):
        # Version4 half as fast again at 1 thread, twice as fast at 2: pooled, the two would mix
        # opposite effects. Version3 slower at both.
        times = {("smooth3", 1): scaled(SIX["smooth3", 1], 1.1), ("smooth3", 2): scaled(SIX["smooth3", 2], 1.3),
                 ("smooth4", 1): scaled(SIX["smooth4", 1], 1.5), ("smooth4", 2): scaled(SIX["smooth4", 2], 0.5)}
        first = self.changed_copy(ONE, "one-six", with_times(SIX))
        report = report_of(first, self.changed_copy(TWO, "two-both-ways", with_times(times)))
        lines = report.comparison_lines()
        self.assertRegex(lines[0], r"^beta b, bundled, Version3: \d+ % slower \(.*\) pooled over 1-2 threads; ")
        self.assertRegex(lines[1], r"^beta b, bundled, Version4: not pooled over 1-2 threads, whose ratios differ in "
                                   r"direction; 50 % faster \(.*\) at 2 threads, 50 % slower \(.*\) at 1$")
        records = {(record["version"], str(record["threads"])): record for record in report.verdict_records()}
        self.assertEqual([records[version, "[1, 2]"]["verdict"] for version in ("Version3", "Version4")],
                         ["slower", "differ in direction"])

    def test_no_verdict_from_a_disturbed_cell_and_none_pooled_over_it(self):
        def disturbed(result):
            # Two runs of Version4 at 2 threads lost more than 2 % of the call: one 7.3 % on core 5
            # (1 % on core 4), one 3.1 % on core 4.
            taken = {2: {"5": 0.073, "4": 0.01}, 5: {"4": 0.031}}
            for run in result["runs"]:
                if (run["program"], run["threads"]) == ("smooth4", 2) and run["repetition"] in taken:
                    run["taken"] = {cpu: share * run["seconds"] for cpu, share in taken[run["repetition"]].items()}

        first, second = self.a_comparison()
        report = report_of(first, self.changed_copy(second, "two-disturbed", disturbed))
        compared, pooled = report.comparisons()
        why = ("beta b's runs disturbed: other processes or the host took up to 7.3 % of the call in 2 of 6 runs "
               "(cores 4, 5)")
        self.assertEqual((compared["beta b"]["bundled", "Version4"][2]["verdict"],
                          compared["beta b"]["bundled", "Version4"][2]["why"]), ("undecided", why))
        self.assertEqual(pooled["beta b"]["bundled", "Version4"]["why"], "disturbed at 2")
        self.assertRegex(report.comparison_lines()[1], r"^beta b, bundled, Version4: not pooled over 1-2 threads, "
                                                      r"disturbed at 2; the same .* at 1 thread, undecided \(1\.50, "
                                                      rf".*\), no verdict: {re.escape(why)} at 2$")
        # Left out of the family: four verdicts, not six.
        self.assertIn("among these 4 verdicts (3 cells, 1 pooled over thread counts) within 5 % (family-wise); "
                      "intervals at the level of each one's step", report.family_words())
        self.assertIn("; 2 comparisons of disturbed cells left out, with no verdict", report.family_words())

    def test_a_version_the_baseline_did_not_run_is_left_out_of_the_comparison(self):
        def without_smooth3(result):
            result["runs"] = [run for run in result["runs"] if run["program"] != "smooth3"]

        for folders in ((self.changed_copy(ONE, "one-no-smooth3", without_smooth3), TWO),
                        (ONE, self.changed_copy(TWO, "two-no-smooth3", without_smooth3))):
            with self.subTest(folders=folders):
                (line,) = report_of(*folders).comparison_lines()
                self.assertRegex(line, r"^(alpha|beta) b, bundled, Version4: ")

    def test_one_line_per_version_groups_its_verdicts_by_neighbouring_thread_counts(self):
        shapes = {"faster": (0.88, (0.85, 0.92)), "slower": (1.25, (1.2, 1.3)), "the same": (1.0, (0.99, 1.01)),
                  "undecided": (0.85, (0.23, 3.83)), "too few runs": (0.9, None)}

        def cells(*verdicts):
            return {threads: {"ratio": shapes[verdict][0], "interval": shapes[verdict][1],
                              "verdict": "undecided" if verdict == "too few runs" else verdict}
                    for threads, verdict in zip((1, 2, 4, 8, 16), verdicts)}

        faster_wide = cells("the same", "the same", "the same", "faster", "faster")
        faster_wide[16].update(ratio=0.86, interval=(0.8, 0.9))
        # Beside each the same or undecided, the smallest change it could have named at its runs: an
        # interval of 0.99-1.01 moved by +1 % lies wholly above 1, and not within the 2 % band.
        same = "the same (1.00, 0.99-1.01; would have seen ±1 %)"
        wider_same = cells("the same", "the same")
        wider_same[2].update(interval=(0.984, 1.016))
        disturbed = cells("the same", "faster", "faster")
        disturbed[2].update(verdict="undecided", why="b's runs disturbed: other processes took up to 7.3 % of the call")
        cases = [(faster_wide, f"12-14 % faster (8-20 %) at 8-16 threads, {same} at 1-4"),
                 (cells("the same", "slower", "slower", "the same", "faster"),
                  f"12 % faster (8-15 %) at 16 threads, 25 % slower (20-30 %) at 2-4, {same} at 1 and 8"),
                 (cells("the same"), f"{same} at 1 thread"),
                 (wider_same, "the same (1.00, 0.98-1.02; would have seen ±1-2 %) at 1-2 threads"),
                 # Undecided cells stand apart from the same ones; 0.85 of 0.23-3.83 needs a slow-down of
                 # 0.85 / 0.23 - 1, 270 %, to lie above 1 (and a speed-up of 78 % to lie below).
                 (cells("the same", "undecided", "faster"),
                  f"12 % faster (8-15 %) at 4 threads, {same} at 1, undecided (0.85, 0.23-3.83; would have seen "
                  "±270 %) at 2"),
                 # A disturbed cell stands alone, saying why it has no verdict.
                 (disturbed, f"12 % faster (8-15 %) at 4 threads, {same} at 1, undecided (0.88, 0.85-0.92), no "
                             "verdict: b's runs disturbed: other processes took up to 7.3 % of the call at 2"),
                 (cells("too few runs", "too few runs", "faster"),
                  "12 % faster (8-15 %) at 4 threads, undecided (0.90, too few runs) at 1-2"),
                 ({1: {"ratio": None, "interval": None, "verdict": "undecided"}},
                  "not compared (a time of 0) at 1 thread")]
        for by_threads, words in cases:
            with self.subTest(words=words):
                self.assertEqual(verdict_words(by_threads), words)

    def test_a_busy_machine_is_warned_of_per_folder(self):
        busy = self.changed_copy(TWO, "busy", spoil(["machine", "load_average", "start"], 0, 3.0))
        self.assertEqual(report_of(ONE, busy).warnings(),
                         ["warning: the machine is busy (load average 3.00 over the last minute): runs with more "
                          "threads than idle processors will be slow and erratic (beta)"])
        self.assertEqual(report_of(ONE).warnings(), [])


class Console(Scratch):
    def printed(self, report):
        with contextlib.redirect_stdout(io.StringIO()) as out:
            console.print_tables(report)
        return out.getvalue()

    def test_one_folder_prints_its_table_and_warnings_untitled(self):
        self.assertEqual(self.printed(report_of(ONE)).splitlines(), [
            HEADER, "Numero de hilos: 1\t\t0.210\t\t0.160", "Numero de hilos: 2\t\t0.120\t\t0.080",
            "warning: too few runs for a 95 % interval of the median: every cell (b, bundled: 2 runs, at least 6 "
            "needed)"])

    def test_several_folders_title_each_table_and_sum_up_each_versions_verdicts(self):
        printed = self.printed(report_of(ONE, TWO))
        self.assertIn("\nalpha b, bundled picture 6 x 4:\n" + HEADER + "\n", printed)
        self.assertIn("\nbeta b, bundled picture 6 x 4:\n" + HEADER + "\nNumero de hilos: 1\t\t0.420\t\t0.320\n",
                      printed)
        self.assertIn("\nAgainst alpha b:\nbeta b, bundled, Version3: undecided (2.00, too few runs) pooled over 1-2 "
                      "threads; undecided (2.00, too few runs) at 1-2 threads\nbeta b, bundled, "
                      "Version4: undecided (2.00, too few runs) pooled over 1-2 threads; undecided "
                      "(2.00, too few runs) at 1-2 threads\nVerdicts: faster or slower only where Holm's step-down ",
                      printed)

    def test_the_environment_block_names_the_machine_the_run_and_the_build(self):
        lines = console.environment_lines(results.load_result(TWO))
        for line in ("  Processor:     Test CPU", "  Caches:        L2 1 MiB x 2",
                     "  Picture:       bundled: 6 x 4 pixels (width x height), sha256 abababababab, hand-made; "
                     "smooth3, smooth4", "  Load average:  0.50 0.25 0.12 at the start, 0.75 0.50 0.25 at the end "
                     "(1, 5, 15 minutes)", "Build b: /b", "  Compiler:      GNU 12.2.0 (/usr/bin/c++)"):
            self.assertIn(line, lines)

    def test_each_builds_programs_are_named_a_line_per_folder_they_ran_from(self):
        ran_from = {"smooth3": "/b/bin/smooth3", "smooth4": "/kept/bin/smooth4", "make-picture": "/b/bin/make-picture"}
        folder = self.changed_copy(TWO, "ran-from", spoil(["builds", 0], "ran_from", ran_from))
        lines = console.environment_lines(results.load_result(folder))
        # The build's section ends the block.
        self.assertEqual(lines[-2:], ["  Programs:      /b/bin/ (smooth3, make-picture)",
                                      "  Programs:      /kept/bin/ (smooth4)"])

    def test_a_topology_that_was_not_recorded_is_said_so(self):
        folder = self.changed_copy(TWO, "no-topology", spoil(["machine"], "topology", None))
        self.assertIn("  Processor:     unknown: the sweep did not record it",
                      console.environment_lines(results.load_result(folder)))


class Markdown(Scratch):
    def test_one_folders_summary_explains_every_cell(self):
        summary = markdown.summary(report_of(ONE), no_plot="gnuplot is not installed")
        self.assertIn("```text\nEnvironment\n", summary)
        self.assertIn("| Version3 | 2 | 2 | 0.1200 | none | **too few runs** | - | 0.1100 | 0.1300 | 1.75 | 87.5 % | 20 "
                      "| 5.00 | 0.0001 | 0.0000 | 0.1050 | 0.0000 | 0.1051 | 1.14 |", summary)
        self.assertIn("- warning: too few runs for a 95 % interval of the median: every cell", summary)
        self.assertIn("| Version | 2 threads |\n|---|---:|\n| Version3 | 1.14 |\n| Version4 | 1.00 |", summary)
        self.assertIn("| Version3 | smooth3 | 20 | `rows` | plain | output columns |", summary)
        self.assertNotIn("## Medians side by side", summary)
        self.assertNotIn("sweep.png", summary)
        self.assertIn("\nNo plot: gnuplot is not installed.\n", summary)

    def test_a_summary_explains_each_cell_from_its_measured_parts(self):
        def with_parts(result):
            # smooth3 at 2 threads took 0.200 s timed, 0.260 s instrumented: its regions, 0.100 s,
            # are far dearer than the empty ones the model takes (20 at 5 us).
            for run in result["runs"]:
                if run["program"] == "smooth3" and run["threads"] == 2:
                    run["seconds"] = 0.200
            result["part_runs"] = [
                {"build": "b", "series": "bundled", "program": "smooth3", "threads": 2, "repetition": repetition,
                 "seconds": 0.260, "parts": {"serial": 0.01, "regions": 0.1, "lock": 0.0, "imbalance": 0.04,
                                             "work": 0.11}}
                for repetition in (1, 2)]

        summary = markdown.summary(report_of(self.changed_copy(ONE, "parts", with_parts)))
        self.assertIn("- Version3 at 2 threads: 42 % work, 38 % regions, 15 % imbalance, 4 % serial\n", summary)
        self.assertIn("| Version3 | 2 | 2 | 0.2600 | **1.30** | 0.0100 | 0.1000 | 0.0000 | 0.0400 | 0.1100 | 1.000 |",
                      summary)
        self.assertIn("- warning: instrumented runs outside 0.80-1.25 times the timed median, whose parts tell of "
                      "other runs than the timed ones (the measuring's own cost, or other work on the cores in the "
                      "one or the other; in bold above, flagged in sweep.png): Version3 at 2 threads, 0.2600 s "
                      "against 0.2000 s timed (1.30)", summary)
        self.assertIn("- Version3 misses at 2 threads (1.90; regions 0.1000 s against the model's regions 0.0001 s)",
                      summary)
        self.assertIn("- the empty regions' cost (region-cost): Version3 at 2 threads, regions 0.1000 s against the "
                      "model's regions 0.0001 s", summary)
        # A cell without parts is explained by the model alone.
        self.assertNotIn("Version4 at 2 threads:", summary)

    def test_the_core_pairs_are_told_by_each_cores_median_the_core_out_of_line_and_those_taken_from(self):
        def with_pairs(out_of_line, taken):
            def change(result):
                cores = ["0", "1", "2"]
                result["core_pairs"] = {"build": "b", "cores": cores, "out_of_line": out_of_line, "pairs": [
                    {"cores": [a, b], "region_seconds": 4e-7 if "1" in (a, b) else 1e-7, "line_seconds": 5e-8}
                    for a, b in (("0", "1"), ("0", "2"), ("1", "2"))],
                    "shares": {"0": 0.97, "1": 0.51, "2": 0.999}, "taken": taken}
            return change

        odd = {"core": "1", "region_seconds": 4e-7, "others_seconds": 2.5e-7, "places": "{0},{2}"}
        taken = {"cores": [{"core": "1", "share": 0.51}], "places": "{0},{2}"}
        cases = [(odd, "core 1: its pairs' empty regions take 0.40 us, the other cores' 0.25 us (medians); "
                       "--places '{0},{2}' leaves it out",
                  taken, "core 1: a thread pinned there ran 51.0 % of the time, another process or the host the "
                         "rest; --places '{0},{2}' leaves it out"),
                 (None, "none (no core's median 1.5 times the other cores')",
                  None, "none (every core gave a thread pinned there 80 % of the time or more)")]
        for out_of_line, words, taken_from, taken_words in cases:
            with self.subTest(out_of_line=out_of_line):
                folder = self.changed_copy(ONE, f"pairs-{bool(out_of_line)}", with_pairs(out_of_line, taken_from))
                summary = markdown.summary(report_of(folder))
                self.assertIn("\nCore pairs: two threads pinned to each pair, by b's core-pairs before the runs\n"
                              "  Empty region:  each core's pairs' median, us: 0 0.25, 1 0.40, 2 0.25\n"
                              "  Cache line:    each core's pairs' median, ns: 0 50, 1 50, 2 50\n"
                              f"  Out of line:   {words}\n"
                              "  Running share: a thread pinned to each core at once ran: 0 97.0 %, 1 51.0 %, 2 99.9 %\n"
                              f"  Taken before:  {taken_words}\n```", summary)
                side_by_side = markdown.summary(report_of(folder, TWO))
                self.assertIn(f"| Core pairs out of line | {words} | |", side_by_side)
                self.assertIn(f"| Core pairs taken before | {taken_words} | |", side_by_side)

    def test_several_folders_stand_side_by_side(self):
        summary = markdown.summary(report_of(ONE, TWO))
        self.assertIn("| | alpha | beta |", summary)
        self.assertIn("| Processor | unknown: hwloc is not installed | Test CPU |", summary)
        self.assertIn("| Series | Version | Threads | alpha b | beta b |", summary)
        self.assertIn("| bundled | Version4 | 2 | 0.080 | 0.160 |", summary)
        self.assertIn("![Time, speed-up and where the time goes](sweep.png)", summary)
        self.assertIn("## Against alpha b\n\nVerdicts: faster or slower only where Holm's step-down ", summary)
        self.assertIn("\n\n- beta b, bundled, Version3: undecided (2.00, too few runs) pooled over 1-2 threads; ", summary)
        self.assertIn("| Series | Version | Threads | beta b / alpha b |\n|---|---|---:|---|\n"
                      "| bundled | Version3 | 1 | 2.00 (too few runs) undecided |", summary)

    def test_a_disturbed_cell_is_flagged_in_its_table_entry_summary_and_result_and_its_cores_named(self):
        def taken_from_core_3(result):
            with_times(SIX)(result)
            for run in result["runs"]:
                lost = 0.3 * run["seconds"] if (run["program"], run["threads"], run["repetition"]) == ("smooth4", 2, 2) else 0
                run["taken"] = {"0": 0.0, "3": lost} if run["threads"] == 2 else {"0": 0.001 * run["seconds"]}
            result["part_runs"] = [
                {"build": "b", "series": "bundled", "program": "smooth4", "threads": 2, "repetition": repetition,
                 "seconds": 0.1, "taken": {"0": 0.0, "3": lost},
                 "parts": {"serial": 0.01, "regions": 0.01, "lock": 0.0, "imbalance": 0.0, "work": 0.08}}
                for repetition, lost in ((1, 0.0), (2, 0.04))]

        folder = self.changed_copy(ONE, "disturbed", taken_from_core_3)
        summary = markdown.summary(report_of(folder))
        self.assertIn("| Version4 | 2 | 6 | 0.08000 | 0.07200-0.08800 | **10.0 % wide** | **1 of 6 runs, up to 30.0 %, "
                      "core 3** |", summary)
        self.assertIn("| Version3 | 2 | 6 | 0.1200 | 0.1180-0.1220 | 1.7 % | - |", summary)
        self.assertIn("- Version4 at 2 threads: 80 % work, 10 % serial, 10 % regions; others took up to 40.0 % of the call "
                      "in 1 of 2 instrumented runs (core 3)\n", summary)
        self.assertIn("- warning: other processes or the host took more than 2.0 % of the call from runs of Version4 at "
                      "2 (1 of 6 runs, up to 30.0 %, core 3) threads (b, bundled): these cells are disturbed, and no "
                      "verdict is drawn from them\n", summary)
        self.assertIn("  Taken from:    core 3: 2 runs lost more than 2.0 % of the call there, up to 40.0 % (of 26 runs "
                      "measured)\n", summary)
        self.assertIn("\nTaken from: core 3: 2 runs lost more than 2.0 % of the call there, up to 40.0 % (of 26 runs "
                      "measured)\n", run_report(folder).stdout)
        output = self.root / "written"
        results.write_result_files(output, results.load_result(folder))
        written = json.loads((output / results.RESULT_NAME).read_text())
        self.assertEqual({(cell["program"], cell["threads"]): cell["disturbed"] for cell in written["cells"]
                          if cell["disturbed"]}, {("smooth4", 2): {"runs": 1, "of": 6, "share": 0.3, "cores": ["3"]}})
        self.assertEqual({**written["taken_from"], "cores": [{**core, "share": round(core["share"], 9)}
                                                             for core in written["taken_from"]["cores"]]},
                         {"measured": 26, "cores": [{"core": "3", "runs": 2, "share": 0.4}]})
        quiet = self.changed_copy(ONE, "quiet", lambda result: [with_times(SIX)(result)] + [
            run.update(taken={"0": 0.0}) for run in result["runs"]])
        self.assertIn("  Taken from:    none: no thread of the 24 runs lost more than 2.0 % of its call to other "
                      "processes or the host\n", markdown.summary(report_of(quiet)))
        self.assertNotIn("Taken from:", markdown.summary(report_of(self.changed_copy(ONE, "older", with_times(SIX)))))

    def test_before_stands_beside_its_own_sweeps_medians_then(self):
        def ran_before_again(result):
            # TWO's programs ran again here as before, smooth3 at one thread at twice b's times.
            result["builds"].append({**result["builds"][0], "label": "before"})
            result["runs"] += [{**run, "build": "before", "seconds": run["seconds"] * (
                2 if (run["program"], run["threads"]) == ("smooth3", 1) else 1)} for run in result["runs"]]
            result["region_costs"] += [{**cost, "build": "before"} for cost in result["region_costs"]]
            result["baseline"] = {"folder": "../then", "build": "before", "recalled": None}

        self.changed_copy(TWO, "then", lambda result: None)
        now = self.changed_copy(ONE, "now", ran_before_again)
        folders, baseline, _, said = history.report_folders([now], None)
        summary = markdown.summary(Report(folders, [results.load_result(folder) for folder in folders], baseline,
                                          said))
        self.assertIn("| Series | Version | Threads | b | before | before, then |\n|---|---|---:|---:|---:|---:|\n"
                      "| bundled | Version3 | 1 | 0.210 | 0.420 | 0.420 |\n"
                      "| bundled | Version3 | 2 | 0.120 | 0.120 | 0.240 |\n", summary)
        self.assertIn("\nbefore, then: the medians of then's own sweep, 1.00 to 2.00 times those its programs gave "
                      "here as before: the same programs, at another time on the machine.\n", summary)
        # Its own sweep gone, before stands alone.
        shutil.rmtree(self.root / "then")
        folders, baseline, _, said = history.report_folders([now], None)
        summary = markdown.summary(Report(folders, [results.load_result(folder) for folder in folders], baseline,
                                          said))
        self.assertIn("| Series | Version | Threads | b | before |\n", summary)
        self.assertNotIn("then", summary.split("## Medians side by side")[1].split("## Baseline")[0])

    def test_intervals_and_verdicts_are_in_the_tables_the_wide_ones_marked(self):
        six = self.changed_copy(ONE, "six", with_times(SIX))
        summary = markdown.summary(report_of(six))
        self.assertIn("| Version3 | 2 | 6 | 0.1200 | 0.1180-0.1220 | 1.7 % | - | 0.1180 | 0.1220 |", summary)
        self.assertIn("| Version4 | 2 | 6 | 0.08000 | 0.07200-0.08800 | **10.0 % wide** |", summary)
        self.assertIn("- warning: the 95 % interval of the median is wider than ±2 % for Version4 at 2", summary)
        twice = self.changed_copy(TWO, "twice", with_times({key: scaled(cell, 2) for key, cell in SIX.items()}))
        summary = markdown.summary(report_of(six, twice))
        self.assertRegex(summary, r"\| bundled \| Version3 \| 2 \| 2\.00 \(1\.9\d-2\.0\d\) \*\*slower\*\* \|")
        self.assertIn("- beta b, bundled, Version3: 100 % slower (97-103 %) pooled over 1-2 threads; 100 % slower "
                      "(96-104 %) at 1-2 threads", summary)

    def test_a_busy_machine_is_warned_of_at_the_top(self):
        busy = self.changed_copy(ONE, "busy", spoil(["machine", "load_average", "start"], 0, 1.5))
        self.assertIn("# Smoothing sweep\n\n- warning: the machine is busy (load average 1.50 over the last minute)",
                      markdown.summary(report_of(busy)))
        self.assertNotIn("machine is busy", markdown.summary(report_of(ONE)))


class Gnuplot(Scratch):
    def test_the_data_holds_each_programs_medians_speed_up_intervals_and_where_the_time_goes(self):
        data, script = gnuplot.plot_files(report_of(self.changed_copy(ONE, "six", with_times(SIX))))
        # The speed-up's interval: the one-thread interval's low end over this one's high end, and the
        # other way round, 0.198 / 0.122 to 0.202 / 0.118; none at one thread, the cell against itself.
        self.assertIn("# b bundled smooth3: threads, median, speed-up, 95 % interval low and high, plotted threads, "
                      "speed-up's interval low and high, median where disturbed\n"
                      "1 0.2000 1.0000 0.198 0.202 1.0000 ? ? ?\n2 0.1200 1.6667 0.118 0.122 2.0000 1.6230 "
                      "1.7119 ?\n", data)
        # Version4 at two threads, in a folder without measured parts: its timed median of 80 ms
        # beside the expected 25 us of regions and 74.995 ms of work, its words in black.
        self.assertIn('3 ? ? ? ? ? 0.080000000 0.075020000 0.080000000 "80 ms" ? 0 ""\n', data)
        # Both pictures drawn by the same commands.
        self.assertTrue(script.startswith('do for [picture in "sweep.png sweep.svg"] {\n'))
        self.assertEqual(script.count("\n    plot "), 3)
        # A version's colour, named in the key; with one series and one folder, no dash or shape is.
        self.assertIn("'sweep.dat' index 1 using 6:2 with linespoints lc 4 dt 1 pt 5 notitle", script)
        self.assertIn("keyentry with lines lc 4 lw 2 title 'Version4'", script)
        self.assertEqual(script.count("keyentry"), 2)
        self.assertIn("'sweep.dat' index 1 using 6:2:4:5 with yerrorbars lc 4 dt 1 pt 5", script)
        self.assertIn("'sweep.dat' index 1 using 6:3:7:8 with yerrorbars lc 4 dt 1 pt 5", script)
        # Two runs a cell give no interval: no error bars.
        _, script = gnuplot.plot_files(report_of(ONE))
        self.assertNotIn("yerrorbars", script)

    def test_builds_png_sets_each_ratio_with_its_interval_against_a_line_at_one(self):
        six = self.changed_copy(ONE, "six", with_times(SIX))
        twice = self.changed_copy(TWO, "twice", with_times({key: scaled(cell, 2) for key, cell in SIX.items()}))
        report = report_of(six, twice)
        data, script = gnuplot.comparison_files(report)
        compared, _ = report.comparisons()
        ratio, (low, high) = (compared["beta b"]["bundled", "Version3"][2][key] for key in ("ratio", "interval"))
        # One block per panel and label set against the baseline, none for the baseline itself.
        self.assertEqual([line for line in data.splitlines() if line.startswith("#")],
                         [f"# {version}, bundled, beta b: threads, ratio to alpha b, interval low and high, plotted threads, "
                          "ratio where disturbed"
                          for version in ("Version3", "Version4")])
        self.assertIn(f"\n2 {ratio:.4f} {low:.4f} {high:.4f} ", data)
        self.assertIn("1 with lines lc rgb '#606060' dt 2 lw 2 title 'alpha b (baseline)'", script)
        # gnuplot lays the panels out and puts each key outside its panel, so none runs off.
        self.assertIn("set multiplot layout 1,2 title ", script)
        self.assertIn("set key outside below", script)
        self.assertIsNone(gnuplot.comparison_files(report_of(six)))

    def test_a_build_keeps_its_colour_in_every_figure_and_none_is_a_versions(self):
        alone = gnuplot.label_colours(["clang"])["clang"]
        for labels in (["gcc", "clang"], ["clang", "gcc", "icx", "gcc OMP_WAIT_POLICY=passive"], ["a", "b", "clang"]):
            colours = gnuplot.label_colours(labels)
            with self.subTest(labels=labels):
                self.assertEqual(len(set(colours.values())), len(labels))
                if labels.index("clang") == 0 or alone not in [colours[label] for label in labels[:labels.index("clang")]]:
                    self.assertEqual(colours["clang"], alone)
        # gnuplot's first colours, which sweep.png gives the versions.
        self.assertFalse({"#9400d3", "#009e73", "#56b4e9", "#e69f00", "#f0e442", "#0072b2", "#e51e10"}
                         & set(gnuplot.BUILD_COLOURS))
        many = gnuplot.label_colours([f"build{number}" for number in range(len(gnuplot.BUILD_COLOURS))])
        self.assertEqual(set(many.values()), set(gnuplot.BUILD_COLOURS))

    def test_several_folders_name_every_line_and_bar_by_folder_and_quote_it_for_gnuplot(self):
        def quoted(result):
            result["builds"][0]["label"] = "it's"
            for entry in result["runs"] + result["region_costs"] + result["model_parts"]:
                entry["build"] = "it's"

        report = report_of(ONE, self.changed_copy(TWO, "quoted", quoted))
        data, script = gnuplot.plot_files(report)
        # A folder's lines share a point shape, which the key names.
        self.assertIn("'sweep.dat' index 2 using 6:2 with linespoints lc 3 dt 1 pt 7 notitle", script)
        self.assertIn("keyentry with points lc black pt 5 title 'alpha b', "
                      "keyentry with points lc black pt 7 title 'beta it''s'\n", script)
        # The two folders' bars of a cell stand side by side, each naming version, thread count and folder.
        self.assertIn("set xtics ('V3 1 alpha b' 0, 'V3 1 beta it''s' 1, 'V3 2 alpha b' 2, 'V3 2 beta it''s' 3, ",
                      script)
        # Their points at one thread count are set apart, so that error bars don't cover each other.
        rows = [line.split() for line in data.splitlines() if line[:2] == "2 "]
        self.assertLess(float(rows[0][5]), 2)
        self.assertGreater(float(rows[2][5]), 2)

    def measured(self, name="parts", threads=(1, 2)):
        """A copy of ONE with the runs of the given thread counts and parts measured for smooth3 at 2
        threads: two instrumented runs, the quicker of which, the lower middle one, gives its parts."""
        def change(result):
            result["runs"] = [run for run in result["runs"] if run["threads"] in threads]
            result["part_runs"] = [
                {"build": "b", "series": "bundled", "program": "smooth3", "threads": 2, "repetition": repetition,
                 "seconds": seconds, "parts": {"serial": 0.01, "regions": regions, "lock": 0.0,
                                               "imbalance": 0.02, "work": seconds - 0.03 - regions}}
                for repetition, seconds, regions in ((1, 0.12, 0.04), (2, 0.14, 0.06))]
        return self.changed_copy(ONE, name, change)

    def test_where_the_time_goes_stacks_each_cells_measured_parts_beside_the_expected_time(self):
        measured = self.measured()
        for folders in ((measured,), (measured, TWO)):
            with self.subTest(folders=len(folders)):
                data, script = gnuplot.plot_files(report_of(*folders))
                self.assertIn("set multiplot layout 2,2", script)
                # In seconds, bottom to top: serial, regions, lock, imbalance, work; then the timed median
                # of a cell without parts, the expected time and the stack's height.
                self.assertIn(" 0.010000000 0.050000000 0.050000000 0.070000000 0.120000000 ? ", data)
                # At one thread no expected time, which is the measured time there: the cells of one
                # thread, V3's and V4's, are those of the labels' first slots.
                bars = [line.split() for line in data.splitlines() if '"' in line and line[0].isdigit()]
                self.assertEqual([fields[7] for fields in bars if fields[0] in ("0", str(2 * len(folders)))],
                                 ["?", "?"])
                self.assertIn("title 'imbalance'", script)
                self.assertIn("title 'timed, no parts measured'", script)
                self.assertIn("title 'expected by the model (beyond 1 thread)'", script)
                self.assertIn("set ylabel 'seconds'\n    set key outside below", script)

    def test_each_stack_is_marked_with_its_timed_median_and_flagged_outside_the_band(self):
        def scaled_parts(factor):
            def change(result):
                for run in result["part_runs"]:
                    run["seconds"] *= factor
                    run["parts"] = {part: seconds * factor for part, seconds in run["parts"].items()}
            return change

        # smooth3 at 2 threads: timed 120 ms; (instrumented runs' scale, the stack's words, their colour)
        cases = [(1.0, '"120 ms, timed 120" 0.120000000 0', False),
                 (1.25, '"150 ms, timed 120" 0.120000000 0', False),
                 (0.75, '"90 ms, timed 120 (0.75x)" 0.120000000 13631488', True),
                 (5.0, '"600 ms, timed 120 (5.00x)" 0.120000000 13631488', True),
                 (10.0, '"1.2 s, timed 0.12 (10.00x)" 0.120000000 13631488', True)]
        for factor, words, flagged in cases:
            with self.subTest(factor=factor):
                folder = self.changed_copy(self.measured(f"parts-{factor}"), f"scaled-{factor}", scaled_parts(factor))
                data, script = gnuplot.plot_files(report_of(folder))
                self.assertIn(words + ' ""\n', data)
                self.assertIn(":11:(0.21) with xerrorbars lc rgb 'black' lw 3 pt 0 title 'timed median (the stack: the "
                              "instrumented runs)'", script)
                self.assertIs("red words: instrumented outside 0.80-1.25x timed" in script, flagged)
                # The words stand above the stack or the timed median, whichever is higher.
                self.assertIn(f" {max(0.12 * factor, 0.12):.9f} {words}", data)

    def test_a_disturbed_cell_is_ringed_and_its_bar_says_how_many_runs_how_much_and_where(self):
        ring = "with points pt 6 ps 2.5 lw 2 lc rgb '#e07000'"
        twice = {key: scaled(cell, 2) for key, cell in SIX.items()}
        alpha, beta = self.changed_copy(ONE, "six", with_times(SIX)), self.changed_copy(TWO, "twice", with_times(twice))
        alpha_disturbed = self.changed_copy(ONE, "disturbed", smooth4_disturbed)
        beta_disturbed = self.changed_copy(TWO, "twice-disturbed", disturbed(twice))
        # smooth4 at 2 threads ringed, smooth3 there not: (figure, its data and script, the data's line
        # of each, the ring's plot). In builds.png beta's ratio to alpha, the baseline, is ringed
        # whichever of the two cells was disturbed, as it gives no verdict either way.
        both = ("\n2 2.0000 1.8182 2.2000 2.0000 2.0000\n", "\n2 2.0000 1.9667 2.0339 2.0000 ?\n",
                f"'builds.dat' index 1 using 5:6 {ring} notitle")
        cases = [("sweep.png", gnuplot.plot_files(report_of(alpha_disturbed)),
                  "\n2 0.0800 1.8750 0.072 0.088 2.0000 1.6932 2.0972 0.0800\n",
                  "\n2 0.1200 1.6667 0.118 0.122 2.0000 1.6230 1.7119 ?\n", f"'sweep.dat' index 1 using 6:9 {ring} notitle"),
                 ("builds.png, the baseline's cell", gnuplot.comparison_files(report_of(alpha_disturbed, beta)), *both),
                 ("builds.png, the other's cell", gnuplot.comparison_files(report_of(alpha, beta_disturbed)), *both)]
        for name, (data, script), ringed, alone, plot in cases:
            with self.subTest(name):
                self.assertIn(ringed, data)
                self.assertIn(alone, data)
                self.assertIn(plot, script)
                self.assertEqual(script.count(f"{ring} notitle"), 1)
                self.assertIn(f"keyentry {ring} title 'disturbed (orange ring)'", script)
        # sweep.png's bar of the cell says how many runs, how much and where, in orange.
        data, script = cases[0][1]
        self.assertIn('"80 ms" ? 0 "disturbed 1/6, up to 30 %, core 3"\n', data)
        self.assertIn(":9:13 with labels rotate by 90 left offset 0,0.4 font ',7' tc rgb '#e07000' notitle", script)
        self.assertIn("title 'disturbed (orange ring)'", script)
        self.assertIn("title 'orange: disturbed, others took more than 2.0 % of the call from some of its runs'", script)

    @unittest.skipUnless(shutil.which("gnuplot"), "gnuplot is not installed")
    def test_gnuplot_draws_every_picture_and_finds_nothing_to_warn_of(self):
        measured = self.measured()
        cases = [("one folder", (measured,)), ("two folders", (measured, TWO)),
                 ("one disturbed", (self.changed_copy(measured, "parts-disturbed", smooth4_disturbed),)),
                 ("two folders, one disturbed", (self.changed_copy(measured, "both-disturbed", smooth4_disturbed), TWO)),
                 ("one thread count", (self.measured("two-threads", threads=(2,)),))]
        for name, folders in cases:
            with self.subTest(name):
                drawn = self.root / name.replace(" ", "-")
                drawn.mkdir()
                self.assertEqual(gnuplot.draw_plots(report_of(*folders), drawn), (None, False))
                again = subprocess.run(["gnuplot", "sweep.gp"], cwd=drawn, capture_output=True, text=True)
                self.assertEqual((again.returncode, again.stderr), (0, ""))
                pictures = ["sweep.png", "sweep.svg"] + ["builds.png", "builds.svg"] * (len(folders) > 1)
                self.assertEqual(sorted(path.name for path in drawn.glob("*.*g")), sorted(pictures))

    def test_versions_share_a_panel_of_bars_while_its_highest_bar_is_at_most_30_times_its_lowest(self):
        def bars(version, *heights, expected=None):
            return [{"order": (version, threads, 0), "parts": None, "median": height, "expected": expected}
                    for threads, height in enumerate(heights, 1)]

        cases = [  # per version its bars; the versions of each panel
            ("within 30 times", [bars(3, 0.004, 0.01), bars(4, 0.002, 0.001)], [[3, 4]]),
            ("the lowest bar counts", [bars(1, 0.5, 11.0), bars(2, 0.2, 2.2)], [[1], [2]]),
            ("an expected box counts", [bars(3, 0.01), bars(4, 0.02, 0.02, expected=0.4)], [[3], [4]]),
            ("a timed median counts", [bars(3, 0.3), [{"order": (4, 1, 0), "parts": {"work": 0.3}, "median": 0.005,
                                                        "expected": None}]], [[3], [4]]),
            # Each joins the panel of the next higher one, in the order of the versions.
            ("11 s to ms", [bars(4, 0.002, 0.004), bars(1, 1.8, 11), bars(3, 0.004, 0.01), bars(2, 0.2, 2.2)],
             [[1], [2], [3, 4]]),
            # A version beyond 30 times is split by its bars' heights, each panel in thread order.
            ("a version beyond 30 times", [bars(2, 0.001, 1.0)], [[2], [2]]),
            ("a version's bars by height", [bars(3, 0.002, 0.003, 0.2, 0.004), bars(4, 0.1)], [[3], [3, 4]]),
        ]
        for name, versions, panels in cases:
            with self.subTest(name):
                groups = gnuplot.readable_groups([bar for version in versions for bar in version])
                self.assertEqual([list(dict.fromkeys(bar["order"][0] for bar in group)) for group in groups], panels)
                self.assertEqual([[bar["order"] for bar in group] for group in groups],
                                 [sorted(bar["order"] for bar in group) for group in groups])

    def test_medians_of_zero_are_left_out_and_all_of_them_zero_are_not_drawn(self):
        def zero(threads):
            def change(result):
                for run in result["runs"]:
                    if run["threads"] in threads:
                        run["seconds"] = 0.0
            return change

        data, _ = gnuplot.plot_files(report_of(self.changed_copy(ONE, "some", zero({1}))))
        self.assertIn("\n1 ? ? ? ? 1.0000 ? ? ?\n2 0.1200 ? ? ? 2.0000 ? ? ?\n", data)
        # gnuplot is not run: this one would fail.
        env = fake_gnuplot(self.root / "bin", FAILING_GNUPLOT)
        drawn = self.root / "drawn"
        drawn.mkdir()
        with mock.patch.dict(os.environ, PATH=env["PATH"]):
            outcome = gnuplot.draw_plots(report_of(self.changed_copy(ONE, "all", zero({1, 2}))), drawn)
        self.assertEqual(outcome, ("every median is 0.000 s, which the logarithmic time axis can't show", False))
        self.assertEqual(list(drawn.iterdir()), [])

    def test_a_failing_gnuplot_is_reported_and_leaves_no_picture(self):
        env = fake_gnuplot(self.root / "bin", FAILING_GNUPLOT)
        drawn = self.root / "drawn"
        drawn.mkdir()
        with mock.patch.dict(os.environ, PATH=env["PATH"]):
            outcome = gnuplot.draw_plots(report_of(ONE), drawn)
        self.assertEqual(outcome, ("gnuplot failed: gnuplot: out of luck", True))
        self.assertEqual(sorted(path.name for path in drawn.iterdir()), ["sweep.dat", "sweep.gp"])


class Writing(Scratch):
    """tools/sweep-report writing a folder's report: a new one replaces the old one whole or not at
    all, and every failure is one line and a status."""

    REPORTED = ("summary.md", "sweep.dat", "sweep.gp", "sweep.png", "sweep.svg")

    def reported(self, name="folder", change=None, source=ONE):
        """A copy of source with a report (the files of a fake gnuplot, which need not be installed),
        and what its report files hold."""
        folder = self.changed_copy(source, name, change or (lambda result: None))
        drawing = fake_gnuplot(self.root / "drawing",
                               f"{PICTURES_DRAWN} | while read name; do echo picture > \"$name\"; done\n")
        made = run_report(folder, env=drawing)
        self.assertEqual(made.returncode, 0, made.stderr)
        return folder, self.contents(folder)

    def contents(self, folder):
        return {path.name: path.read_bytes() for path in folder.iterdir() if path.name != results.RESULT_NAME}

    def spoil_result(self, folder, change):
        result = json.loads((folder / results.RESULT_NAME).read_text())
        change(result)
        (folder / results.RESULT_NAME).write_text(json.dumps(result))

    def test_a_report_that_fails_leaves_the_old_one_and_says_why_in_one_line(self):
        cases = spoilt_fields()
        folder, before = self.reported()
        for change, message in cases:
            with self.subTest(message=message[:40]):
                shutil.copy(ONE / results.RESULT_NAME, folder / results.RESULT_NAME)
                self.spoil_result(folder, change)
                result = run_report(folder)
                self.assertEqual(result.returncode, 1)
                self.assertRegex(result.stderr, f"^sweep-report: {folder / results.RESULT_NAME}: {message}")
                self.assertEqual(result.stderr.count("\n"), 1, result.stderr[:300])
                self.assertLess(len(result.stderr), 600)
                self.assertEqual(self.contents(folder), before)

    def test_a_report_interrupted_while_gnuplot_runs_leaves_the_old_one(self):
        folder, before = self.reported()
        marker = self.root / "drawing-started"
        waiting = fake_gnuplot(self.root / "waiting", f"cat > /dev/null\ntouch {marker}\nexec sleep 600\n")
        process = subprocess.Popen([sys.executable, REPORT_TOOL, folder], env=waiting, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, text=True)
        while not marker.exists() and process.poll() is None:
            time.sleep(0.05)
        process.send_signal(signal.SIGINT)
        _, stderr = process.communicate()
        self.assertEqual((process.returncode, stderr), (130, "sweep-report: interrupted\n"))
        self.assertEqual(self.contents(folder), before)

    def test_a_topology_that_was_not_recorded_still_gives_a_whole_report(self):
        folder, contents = self.reported("bare", spoil(["machine"], "topology", None), source=TWO)
        self.assertIn("  Processor:     unknown: the sweep did not record it\n", contents["summary.md"].decode())

    def test_standard_output_that_takes_nothing_is_status_4_and_one_line_the_report_written(self):
        for name, redirect in (("full", "> /dev/full"), ("closed", ">&-")):
            with self.subTest(stdout=name):
                folder = self.changed_copy(ONE, name, lambda result: None)
                result = subprocess.run(f'"{sys.executable}" "{REPORT_TOOL}" "{folder}" {redirect}', shell=True,
                                        capture_output=True, text=True)
                self.assertEqual(result.returncode, 4)
                self.assertRegex(result.stderr, r"^sweep-report: cannot write standard output: [^\n]+\n$")
                self.assertTrue((folder / "summary.md").exists())

    def test_a_plot_that_cant_be_drawn_is_said_so_and_a_failing_gnuplot_is_not_success(self):
        zero = self.changed_copy(ONE, "zero", lambda result: [run.update(seconds=0.0) for run in result["runs"]])
        failing = fake_gnuplot(self.root / "failing", FAILING_GNUPLOT)
        result = run_report(zero, env=failing)
        self.assertEqual(result.returncode, 0, result.stderr)
        line = "No plots: every median is 0.000 s, which the logarithmic time axis can't show."
        self.assertIn(f"\n{line}\n", result.stdout)
        self.assertIn(line.replace("No plots", "No plot"), (zero / "summary.md").read_text())

        folder, _ = self.reported()
        result = run_report(folder, env=failing)
        self.assertEqual((result.returncode, result.stderr),
                         (1, "sweep-report: no plots: gnuplot failed: gnuplot: out of luck\n"))
        self.assertIn("No plot: gnuplot failed: gnuplot: out of luck.", (folder / "summary.md").read_text())
        self.assertEqual(sorted(path.name for path in folder.iterdir()),
                         ["result.json", "runs.csv", "summary.md", "sweep.dat", "sweep.gp"])
        self.assertTrue(result.stdout.endswith(f"Results in {folder}: result.json, runs.csv, summary.md, "
                                               "sweep.dat, sweep.gp\n"))

    def test_without_gnuplot_the_plots_of_the_same_data_are_kept_and_no_others(self):
        no_gnuplot = dict(os.environ, PATH=str(self.root / "empty"))
        cases = [("the same result", lambda result: None, True),
                 ("another result", lambda result: [run.update(seconds=2 * run["seconds"]) for run in result["runs"]],
                  False)]
        for name, change, kept in cases:
            with self.subTest(name):
                folder, before = self.reported(name.replace(" ", "-"))
                self.spoil_result(folder, change)
                result = run_report(folder, env=no_gnuplot)
                self.assertEqual(result.returncode, 0, result.stderr)
                pictures = {name: before[name] for name in ("sweep.png", "sweep.svg")}
                self.assertEqual({name: text for name, text in self.contents(folder).items() if name in pictures},
                                 pictures if kept else {})
                self.assertEqual("No plots: gnuplot is not installed" in result.stdout, not kept)

    def test_a_folder_given_twice_is_refused(self):
        result = run_report(ONE, ONE.parent / ".." / ONE.parent.name / ONE.name, "--output", self.root / "out")
        self.assertEqual(result.returncode, 1)
        self.assertRegex(result.stderr, f"^sweep-report: the folder {ONE.parent}/../.*one is given twice "
                                        rf"\(as {ONE} and .*\)\n$")
        self.assertFalse((self.root / "out").exists())


if __name__ == "__main__":
    unittest.main()
