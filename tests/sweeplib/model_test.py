"""Tests of the sweep's cost model (tools/sweeplib/model/) on synthetic parts: the static block
schedule's shares, the cores' speeds the pinned threads land on, alone and with their team at once,
the expected time from measured parts, what model-parts speeds printed, the probe named where a cell
contradicts it, the summary's tables of one/ with parts added, the core out of line among the pairs
of cores and the cores taken from, from what the core-pairs probe printed.

Usage: model_test.py [unittest arguments]
"""

import collections
import json
import shutil
import sys
import tempfile
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, str(HERE.parent.parent / "tools"))
from sweeplib import model, results, stats  # noqa: E402
from sweeplib.model import core_pairs, parts as model_parts  # noqa: E402
from sweeplib.report import markdown  # noqa: E402
from sweeplib.report.content import Report  # noqa: E402

RECORD = {"passes": 5, "radius": 8, "shared_loops": {"output_rows": {"span": "output", "axis": "rows"}}}
# Version 4's loop over 120 output rows, one region per pass.
VERSION4 = {"version": 4, "regions_per_pass": "one", "region_kind": "plain", "shared_loop": "output_rows"}
PICTURE = {"rows": 120, "cols": 200}
THREADS = range(1, 16)


def region_costs(per_thread=2e-6):
    """Region costs that grow with the team, as measured ones do."""
    return {("b", "plain", threads): per_thread * threads for threads in THREADS}


def parts(speeds, copy_back=0.01, setup=1e-4, team_speeds=None):
    return {"speeds": list(speeds), "team_speeds": team_speeds or {}, "copy_back": copy_back, "setup": setup}


class Schedule(unittest.TestCase):
    def test_block_sizes_are_the_filters_static_schedule(self):
        # (n, threads): each thread's iterations; blocks of ceil(n / T), the last shorter, none after.
        cases = {(10, 4): [3, 3, 3, 1], (9, 4): [3, 3, 3, 0], (17, 16): [2] * 8 + [1] + [0] * 7,
                 (5, 8): [1] * 5 + [0] * 3, (7, 1): [7]}
        for (n, threads), sizes in cases.items():
            with self.subTest(n=n, threads=threads):
                self.assertEqual([model.block_size(n, threads, t) for t in range(threads)], sizes)

    def test_pinned_threads_land_on_the_cores_in_order_and_share_them_when_more(self):
        cases = {(4, 15): [0, 1, 2, 3], (3, 3): [0, 1, 2], (6, 3): [0, 0, 1, 1, 2, 2], (5, 2): [0, 0, 0, 1, 1]}
        for (threads, cores), expected in cases.items():
            with self.subTest(threads=threads, cores=cores):
                cores_of_threads = [core for core, (first, last) in enumerate(model.core_teams(threads, cores))
                                    for _ in range(first, last)]
                self.assertEqual(cores_of_threads, expected)

    def test_a_loop_waits_for_its_slowest_share(self):
        # (lengths, threads, speeds): the slowest share of the first core's one-thread time.
        cases = [
            ([10], 2, [1, 1], 0.5),
            ([10], 2, [1, 1.5], 0.75),                 # the second core's half at its pace
            ([10], 4, [1, 1, 1, 2], 0.3),              # the slow core's short block is no longer
            ([9], 4, [1, 1, 1, 5], 1 / 3),             # nor is no block at all
            ([9], 3, [1, 1], 2 / 3),                   # two threads share the first core
            ([9, 9, 17], 2, [1, 1.2], (5 + 5 + 8 * 1.2) / 35),  # 9 taps: 5 and 4 x 1.2
            ([120], 15, [1] * 14 + [1.85], 8 * 1.85 / 120),
            # More threads than any loop is long, or than an int holds iterations: counted at once.
            ([120], 2_000_000_000, [1] * 15, 133_333_334 / 120),
        ]
        for lengths, threads, speeds, expected in cases:
            with self.subTest(lengths=lengths, threads=threads, speeds=speeds):
                self.assertAlmostEqual(model.slowest_share_factor(collections.Counter(lengths), threads, speeds),
                                       expected)

    def test_cores_of_one_speed_give_the_busiest_threads_share(self):
        for loop, rows, cols in [(("output", "rows"), 120, 200), (("output", "columns"), 7, 33),
                                 (("window", "rows"), 40, 3), (("window", "columns"), 3, 25)]:
            lengths = model.loop_lengths(dict(zip(("span", "axis"), loop)), rows, cols, 8)
            for threads in (1, 2, 5, 15):
                with self.subTest(loop=loop, threads=threads):
                    self.assertAlmostEqual(model.slowest_share_factor(lengths, threads, [1.0] * 15),
                                           model.share_factor(lengths, threads))


class ExpectedTime(unittest.TestCase):
    def test_the_expected_time_adds_its_measured_parts(self):
        speeds = [1.0, 1.1, 1.0, 1.3]
        cell = model.explain_cell(RECORD, VERSION4, PICTURE, {1: 1.0}, region_costs(), "b", 4, parts(speeds))
        serial = 4 * 0.01 + 1e-4  # four copy-backs between five passes, one setup
        arithmetic = 1.0 - 5 * 2e-6 - serial
        self.assertAlmostEqual(cell["regions_time"], 5 * 8e-6)
        self.assertAlmostEqual(cell["serial"], serial)
        self.assertAlmostEqual(cell["work"], arithmetic * 30 / 120)
        self.assertAlmostEqual(cell["slowest_core"], arithmetic * 30 * 0.3 / 120)
        self.assertAlmostEqual(cell["expected"], sum(cell[key] for key in model.TERMS))

    def test_work_and_slowest_core_take_the_speeds_of_the_cells_team_at_once(self):
        # Four cores of one speed alone; teams of 2 and 4 timed at once, slower, the fourth core most.
        measured = parts([1.0] * 4, team_speeds={2: [1.2, 1.25], 4: [1.5, 1.5, 1.4, 2.0]})
        arithmetic = 1.0 - 5 * 2e-6 - (4 * 0.01 + 1e-4)
        # (threads, the busiest thread's rows at the first core's time, the slowest share's rows x time)
        cases = [(1, 120 * 1.0, 120 * 1.0),
                 (2, 60 * 1.2, 60 * 1.25),
                 (4, 30 * 1.5, 30 * 2.0),
                 (3, 40 * 1.0, 40 * 1.0),  # no team of 3 timed: each core's time alone
                 (8, 15 * 1.5, 2 * 15 * 2.0),  # two threads a core: the team of 4 at once
                 (5, 24 * 1.5, 2 * 24 * 1.5)]  # the first core's two threads are the slowest share
        for threads, busiest, slowest in cases:
            with self.subTest(threads=threads):
                cell = model.explain_cell(RECORD, VERSION4, PICTURE, {1: 1.0}, region_costs(), "b", threads,
                                          measured)
                self.assertAlmostEqual(cell["work"], arithmetic * busiest / 120)
                self.assertAlmostEqual(cell["slowest_core"], arithmetic * (slowest - busiest) / 120)

    def test_one_thread_is_the_measurement_even_where_the_probes_take_longer(self):
        # (one-thread time, region cost, copy-back): the probes' regions and serial parts at one
        # thread, cut to the time where they take longer, and the work left.
        cases = [(1.0, 2e-6, 0.01, 1.0, 1e-5, 0.0401),
                 (0.04, 2e-3, 0.01, 0.04 / 0.0501, 0.01 * 0.04 / 0.0501, 0.0401 * 0.04 / 0.0501),
                 (0.02, 2e-6, 0.01, 0.02 / 0.04011, 1e-5 * 0.02 / 0.04011, 0.0401 * 0.02 / 0.04011),
                 (0.0, 2e-6, 0.01, 0.0, 0.0, 0.0)]
        for one_thread, cost, copy_back, cut, regions_time, serial in cases:
            with self.subTest(one_thread=one_thread, cost=cost):
                one = model.explain_cell(RECORD, VERSION4, PICTURE, {1: one_thread}, region_costs(cost), "b", 1,
                                         parts([1, 2], copy_back=copy_back))
                self.assertAlmostEqual(one["expected"], one_thread)
                self.assertAlmostEqual(one["cut"], cut)
                self.assertAlmostEqual(one["regions_time"], regions_time)
                self.assertAlmostEqual(one["serial"], serial)
                self.assertAlmostEqual(one["regions_time"], one["regions"] * one["cost"])
                self.assertEqual(one["slowest_core"], 0.0)
                # Beyond one thread the probes stand as measured.
                two = model.explain_cell(RECORD, VERSION4, PICTURE, {1: one_thread}, region_costs(cost), "b", 2,
                                         parts([1, 2], copy_back=copy_back))
                self.assertAlmostEqual(two["regions_time"], 5 * 2 * cost)
                self.assertAlmostEqual(two["serial"], 4 * copy_back + 1e-4)

    def test_serial_parts_longer_than_the_one_thread_time_leave_no_work(self):
        cell = model.explain_cell(RECORD, VERSION4, PICTURE, {1: 0.01}, region_costs(), "b", 2, parts([1, 1]))
        self.assertEqual(cell["work"], 0.0)
        self.assertAlmostEqual(cell["expected"], 5 * 4e-6 + 4 * 0.01 + 1e-4)

    def test_a_cell_without_its_region_cost_one_thread_time_or_parts_is_not_explained(self):
        costs = region_costs()
        del costs["b", "plain", 8]
        self.assertIsNone(model.explain_cell(RECORD, VERSION4, PICTURE, {1: 1.0}, costs, "b", 8, parts([1])))
        self.assertIsNone(model.explain_cell(RECORD, VERSION4, PICTURE, {}, costs, "b", 4, parts([1])))
        self.assertIsNone(model.explain_cell(RECORD, VERSION4, PICTURE, {1: 1.0}, costs, "b", 4, None))

    def test_explained_means_within_the_band(self):
        for measured, expected, inside in [(0.8, 1, True), (1.25, 1, True), (0.79, 1, False), (1.26, 1, False),
                                           (1, 0, False)]:
            with self.subTest(measured=measured, expected=expected):
                self.assertIs(model.explained(measured, {"expected": expected}), inside)


class RegionCost(unittest.TestCase):
    def test_the_region_cost_is_the_quickest_mode_of_its_timings(self):
        cases = [("two modes", [1.61, 0.64, 1.61, 0.64, 1.62, 0.64], 0.64),
                 ("one mode", [1.0, 1.02, 1.05, 1.04, 1.08], 1.04),
                 ("within a tenth of the quickest", [1.0, 1.1, 1.11, 2.0], 1.05),
                 ("the slower ones left out", [0.651, 0.809, 0.791, 0.653, 0.877, 1.529], 0.652),
                 ("one timing", [3e-6], 3e-6)]
        for name, timings, cost in cases:
            with self.subTest(name):
                self.assertAlmostEqual(stats.quickest_mode(timings), cost)
        recorded = [{"build": "b", "kind": "merge", "threads": threads, "seconds": seconds}
                    for threads, seconds in [(1, 6.4e-7), (1, 1.61e-6), (1, 1.61e-6), (1, 6.5e-7), (2, 2e-6)]]
        self.assertEqual(stats.region_costs(recorded), {("b", "merge", 1): 6.45e-7, ("b", "merge", 2): 2e-6})


class ContradictedByTime(unittest.TestCase):
    def test_a_cell_faster_than_its_largest_probe_term_allows_names_its_probe(self):
        cores = [("the cores' speeds (model-parts speeds)", "slowest core", 0.25)]
        # (the cell's terms beside its work of 0.6 s, the seconds it took, the probe named)
        cases = [({"regions_time": 0.1, "serial": 0.05, "slowest_core": 0.25}, 0.8, cores),
                 ({"regions_time": 0.1, "serial": 0.05, "slowest_core": 0.25}, 0.5, cores),
                 # Within half of the term, or slower than the model: no probe is contradicted.
                 ({"regions_time": 0.1, "serial": 0.05, "slowest_core": 0.25}, 0.9, []),
                 ({"regions_time": 0.1, "serial": 0.05, "slowest_core": 0.25}, 1.3, []),
                 # The largest probe term is the one named, and only where it holds a tenth of the cell.
                 ({"regions_time": 0.3, "serial": 0.05, "slowest_core": 0.05}, 0.7,
                  [("the empty regions' cost (region-cost)", "regions", 0.3)]),
                 ({"regions_time": 0.05, "serial": 0.04, "slowest_core": 0.0}, 0.5, []),
                 ({"regions_time": 0.0, "serial": 0.0, "slowest_core": 0.0}, 0.3, [])]
        for terms, seconds, named in cases:
            with self.subTest(terms=terms, seconds=seconds):
                cell = {**terms, "work": 0.6}
                cell["expected"] = sum(cell.values())
                self.assertEqual(model.contradicted_by_time(cell, seconds), named)


def one_with(change):
    result = results.load_result(HERE / "one")
    change(result)
    return Report([HERE / "one"], [result])


def with_parts(result, speeds=(1.0, 1.5), copy_back=0.005, teams=()):
    result["model_parts"] = [{"build": "b", "cores": [{"cpus": str(core), "seconds": 1e-3 * speed}
                                                      for core, speed in enumerate(speeds)],
                              "teams": [{"threads": len(team), "seconds": [1e-3 * speed for speed in team]}
                                        for team in teams],
                              "series": {"bundled": {"copy_back": copy_back, "setup": 0.0}}}]


class Summary(unittest.TestCase):
    def test_measured_parts_are_those_of_the_build_and_series(self):
        result = {"model_parts": []}
        with_parts(result, speeds=(2.0, 3.0), teams=[(3.0, 4.0)])
        # Each core's time alone and at once, over the first core's alone.
        self.assertEqual(model.measured_parts(result, "b", "bundled"),
                         {"speeds": [1.0, 1.5], "team_speeds": {2: [1.5, 2.0]}, "copy_back": 0.005, "setup": 0.0})
        for build, series, folder in [("a", "bundled", result), ("b", "large", result),
                                      ("b", "bundled", {"model_parts": []})]:
            with self.subTest(build=build, series=series, folder=folder):
                self.assertIsNone(model.measured_parts(folder, build, series))

    def test_spoilt_parts_are_refused_naming_the_field(self):
        def spoilt(change):
            def spoil(result):
                with_parts(result)
                change(result["model_parts"][0])
            return spoil
        cases = [
            (lambda parts: parts.update(build="other"), r"model_parts\[0\]\.build: 'other' is not one of the builds"),
            (lambda parts: parts["cores"][1].update(seconds=-1),
             r"model_parts\[0\]\.cores\[1\]\.seconds: -1 is less than"),
            (lambda parts: parts["cores"][0].pop("cpus"),
             r"model_parts\[0\]\.cores\[0\]: 'cpus' is a required property"),
            (lambda parts: parts.update(teams=[{"threads": 2, "seconds": [1e-3, -1]}]),
             r"model_parts\[0\]\.teams\[0\]\.seconds\[1\]: -1 is less than"),
            (lambda parts: parts.update(teams=[{"threads": 0, "seconds": [1e-3]}]),
             r"model_parts\[0\]\.teams\[0\]\.threads: 0 is less than"),
            (lambda parts: parts.update(teams=[{"threads": 2, "seconds": []}]),
             r"model_parts\[0\]\.teams\[0\]\.seconds: \[\] "),  # the validator's words vary
            (lambda parts: parts["series"].update(large=[]),
             r"model_parts\[0\]\.series\.large: \[\] is not of type 'object'"),
            (lambda parts: parts["series"]["bundled"].update(setup="0"),
             r"series\.bundled\.setup: '0' is not of type 'number'"),
        ]
        with tempfile.TemporaryDirectory() as scratch:
            for number, (change, message) in enumerate(cases):
                folder = Path(scratch) / str(number)
                shutil.copytree(HERE / "one", folder)
                result = json.loads((folder / "result.json").read_text())
                spoilt(change)(result)
                (folder / "result.json").write_text(json.dumps(result))
                with self.subTest(message=message), self.assertRaisesRegex(results.ResultError, message):
                    results.load_result(folder)

    def test_the_summary_shows_every_term_and_names_the_probe_the_cells_contradict(self):
        summary = markdown.summary(one_with(with_parts), no_plot="none")
        # smooth3 at 2 threads: 20 regions at 5 us; 4 copy-backs of 5 ms; of the work left after them and
        # the 20 regions at 2 us, the busiest of 2 threads takes 3 of the 6 columns, the second core's
        # at 1.5 times the first's time: the model expects 0.163 s, one/ took 0.120.
        work = (0.210 - 20 * 2e-6 - 0.02) / 2
        expected = 20 * 5e-6 + 0.02 + 1.5 * work
        self.assertIn(f"| 20 | 5.00 | 0.0001 | 0.0200 | {work:.4f} | {work / 2:.4f} | {expected:.4f} | 0.74 |",
                      summary)
        self.assertIn("| Version | 2 threads |\n|---|---:|\n| Version3 | 0.74 |", summary)
        # Both versions scaled further than the second core's speed allows: the probe is named, not a
        # factor fitted to a term.
        self.assertIn("- the cores' speeds (model-parts speeds): Version3 at 2 threads, 0.1200 s against the "
                      f"model's {expected:.4f} s with its slowest core of {work / 2:.4f} s; Version4 at 2 threads, "
                      "0.0800 s against the model's 0.1250 s with its slowest core of 0.0350 s\n", summary)
        self.assertNotIn("misses at", summary)

    def test_a_one_thread_cell_shorter_than_its_probed_regions_is_its_time_and_names_the_probe(self):
        def dear_regions(result):
            with_parts(result)
            for timing in result["region_costs"]:
                if timing["threads"] == 1:
                    timing["seconds"] = 0.02  # 20 regions of smooth3 take 0.4 s, more than its 0.21 s
        summary = markdown.summary(one_with(dear_regions), no_plot="none")
        # At one thread its regions and serial parts cut to its time in the same share: 0.21 s of 0.42.
        cut = 0.210 / (20 * 0.02 + 0.02)
        self.assertIn(f"| Version3 | 1 | 2 | 0.2100 | none | **too few runs** | - | 0.2000 | 0.2200 | 1.00 | 100 % | 20 | "
                      f"{20000 * cut:.0f} | {0.4 * cut:.4f} | {0.02 * cut:.4f} | 0.0000 | 0.0000 | 0.2100 | 1.00 |",
                      summary)
        self.assertIn("- the empty regions' cost (region-cost): Version3 at 1 thread, 0.2100 s against its regions "
                      "of 0.4000 s alone (cut to the cell's time)", summary)


# What model-parts speeds 1 2 4 printed on a 15-core virtual machine under OMP_PLACES='{0},{1},{2},{3}'.
PRINTED_SPEEDS = """\
0 0.000433943
1 0.000428594
2 0.000447123
3 0.000425036
2 at once 0.000432897 0.000474720
4 at once 0.000505097 0.000634667 0.000448766 0.000455965
"""


class Speeds(unittest.TestCase):
    def test_each_cores_time_alone_and_each_teams_at_once_are_read(self):
        cores, teams = model_parts.read_speeds(PRINTED_SPEEDS, [1, 2, 4])
        self.assertEqual(cores[3], {"cpus": "3", "seconds": 0.000425036})
        self.assertEqual(teams, [{"threads": 2, "seconds": [0.000432897, 0.00047472]},
                                 {"threads": 4, "seconds": [0.000505097, 0.000634667, 0.000448766, 0.000455965]}])
        # More threads than cores are timed as one thread a core; a single thread has no team; a team
        # larger than the runtime gives (a thread limit) is left out.
        self.assertIsNotNone(model_parts.read_speeds(PRINTED_SPEEDS, [2, 30]))
        self.assertEqual(model_parts.read_speeds("".join(PRINTED_SPEEDS.splitlines(keepends=True)[:-1]),
                                                 [1, 2, 4])[1], teams[:1])

    def test_refuses_what_model_parts_does_not_print_for_the_thread_counts(self):
        lines = PRINTED_SPEEDS.splitlines(keepends=True)
        cases = [("a smaller team left out", "".join(lines[:4] + lines[5:]), [1, 2, 4]),
                 ("a team not asked for", PRINTED_SPEEDS, [1, 4]),
                 ("a team's core left out", PRINTED_SPEEDS.replace(" 0.000455965", ""), [1, 2, 4]),
                 ("a team before the cores", "".join(lines[4:] + lines[:4]), [1, 2, 4]),
                 ("no core", "".join(lines[4:]), [1, 2, 4]),
                 ("no last newline", PRINTED_SPEEDS[:-1], [1, 2, 4])]
        for name, printed, thread_counts in cases:
            with self.subTest(name):
                self.assertIsNone(model_parts.read_speeds(printed, thread_counts))


# What core-pairs 4 printed on a 15-core virtual machine, pinned to cores 0 to 3, with a busy loop
# pinned to core 2 and without one.
PRINTED_WITH_CORE_2_BUSY = """\
0 0.9683
1 0.9022
2 0.4923
3 0.9680
0 1 0.000001466 0.000000237
0 2 0.000001409 0.000000219
0 3 0.000000889 0.000000051
1 2 0.000001455 0.000000222
1 3 0.000001465 0.000000243
2 3 0.000000872 0.000000059
"""
PRINTED_IDLE = """\
0 0.9603
1 0.9766
2 0.9610
3 0.9439
0 1 0.000001530 0.000000223
0 2 0.000001469 0.000000221
0 3 0.000001495 0.000000219
1 2 0.000000670 0.000000059
1 3 0.000000636 0.000000056
2 3 0.000000695 0.000000056
"""


class CorePairs(unittest.TestCase):
    @staticmethod
    def pairs(cores, region, line=1e-7):
        """Every pair of `cores`, each pair's region region(a, b) seconds."""
        return [{"cores": [a, b], "region_seconds": region(a, b), "line_seconds": line}
                for i, a in enumerate(cores) for b in cores[i + 1:]]

    def test_the_core_whose_pairs_are_slow_is_named_with_the_places_that_leave_it_out(self):
        cores = ["0", "1", "2,16", "3"]
        slow = lambda a, b: 4e-7 if "1" in (a, b) else 1.2e-7  # noqa: E731
        odd = core_pairs.out_of_line(cores, self.pairs(cores, slow))
        self.assertEqual(odd, {"core": "1", "region_seconds": 4e-7, "others_seconds": 1.2e-7,
                               "places": "{0},{2,16},{3}"})
        lines = core_pairs.lines({"build": "b", "cores": cores, "pairs": self.pairs(cores, slow),
                                  "out_of_line": odd})
        self.assertEqual(lines[-1], "  Core 1 is out of line: its pairs' empty regions take 0.40 us, the other"
                                    " cores' 0.12 us (medians); --places '{0},{2,16},{3}' leaves it out")
        # A row per core, its own cell a dash, each pair's figures in both of its cores' rows.
        self.assertEqual(lines[3].split(), ["1", "0.40/100", "-", "0.40/100", "0.40/100"])

    def test_no_core_is_out_of_line_among_like_ones_or_in_a_single_pair(self):
        cores = ["0", "1", "2", "3"]
        # One pair slow, its two cores' medians within the band; all alike.
        for region in (lambda a, b: 1.7e-7 if (a, b) == ("0", "1") else 1.2e-7, lambda a, b: 1e-7):
            self.assertIsNone(core_pairs.out_of_line(cores, self.pairs(cores, region)))
        self.assertIsNone(core_pairs.out_of_line(["0", "1"], self.pairs(["0", "1"], lambda a, b: 1e-6)))

    def test_the_cores_a_pinned_thread_gets_too_little_of_are_named_with_the_places_that_leave_them_out(self):
        idle = {"0": 0.97, "1": 0.95}
        cases = [
            ("recorded, core 2 busy", core_pairs.read_matrix(PRINTED_WITH_CORE_2_BUSY, "b")["shares"],
             [("2", 0.4923)], "{0},{1},{3}"),
            ("recorded, idle", core_pairs.read_matrix(PRINTED_IDLE, "b")["shares"], [], None),
            ("at the limit", {**idle, "2": 0.8}, [], None),
            ("just under it", {**idle, "2": 0.7999}, [("2", 0.7999)], "{0},{1}"),
            ("two taken", {**idle, "2": 0.5, "3,19": 0.0}, [("2", 0.5), ("3,19", 0.0)], "{0},{1}"),
            ("every core taken", {"0": 0.5, "1": 0.45}, [("0", 0.5), ("1", 0.45)], None),
        ]
        for name, shares, cores, places in cases:
            with self.subTest(name):
                found = core_pairs.taken(shares)
                if not cores:
                    self.assertIsNone(found)
                    continue
                self.assertEqual(found, {"cores": [{"core": core, "share": share} for core, share in cores],
                                         "places": places})
        matrix = core_pairs.read_matrix(PRINTED_WITH_CORE_2_BUSY, "b")
        self.assertEqual(core_pairs.lines(matrix)[-2:], [
            "  A thread pinned to each core at once ran: 0 96.8 %, 1 90.2 %, 2 49.2 %, 3 96.8 %",
            "  Taken from core 2: a thread pinned there ran 49.2 % of the time, another process or the host the"
            " rest; --places '{0},{1},{3}' leaves it out"])
        self.assertEqual(core_pairs.taken_words(core_pairs.taken({"0": 0.5, "1": 0.7999})),
                         "cores 0, 1: threads pinned there ran 50.0 % and 79.9 % of the time, another process or "
                         "the host the rest; no core is left")

    def test_refuses_what_core_pairs_does_not_print(self):
        lines = PRINTED_IDLE.splitlines(keepends=True)
        cases = [("a pair's line left out", "".join(lines[:-1])),
                 ("the pairs before the cores", "".join(lines[4:] + lines[:4])),
                 ("a pair of a core not listed", "".join(lines[:-1]) + "2 4 0.000000695 0.000000056\n"),
                 ("a share over 1", PRINTED_IDLE.replace("0 0.9603", "0 1.9603")),
                 ("no pairs", "0 0.9603\n"),
                 ("no last newline", PRINTED_IDLE[:-1])]
        for name, printed in cases:
            with self.subTest(name):
                self.assertIsNone(core_pairs.read_matrix(printed, "b"))


if __name__ == "__main__":
    unittest.main()
