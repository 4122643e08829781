"""Tests of the sweep's plan, its stopping rule and time-left estimate (sweeplib.runner) on
synthetic times and durations.

Usage: runner_test.py [unittest arguments]
"""

import itertools
import sys
import unittest
from pathlib import Path

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, str(Path(__file__).resolve().parent.parent.parent / "tools"))
from sweeplib import model  # noqa: E402
from sweeplib.record import Build  # noqa: E402
from sweeplib.runner import CellModel, DurationEstimates, Plan, Repetitions, Step  # noqa: E402
from sweeplib.runner import SweepError, check_run, output_shape, split_time  # noqa: E402

BUILD = Build("b", Path("/nowhere"))
REGION_COST_WALL = 0.27  # a region-cost run, whatever the count


def step(series, program, threads):
    return Step(BUILD, series, program, threads, 0, "")


def region_cost(kind, threads):
    return 0.35e-6 * (1 + {"merge": 1.1, "plain": 0.6}[kind] * (threads - 1))


class Cell:
    """A synthetic program on a picture: its regions, their kind, its one-thread work, the loop its
    work is shared along, what a run costs besides the filter, by how much its printed time
    departs from the model's at a thread count, and how its runs spread (run n's factor)."""

    def __init__(self, regions, kind, work, lengths, overhead, departure=lambda threads: 1.0,
                 spread=lambda run: 1.0):
        self.regions, self.kind, self.work, self.lengths = regions, kind, work, lengths
        self.overhead, self.departure, self.spread = overhead, departure, spread

    def seconds(self, threads, run=0):
        expected = self.regions * region_cost(self.kind, threads) + self.work * model.share_factor(
            self.lengths, threads)
        return expected * self.departure(threads) * self.spread(run)

    def spreading(self, spread):
        return Cell(self.regions, self.kind, self.work, self.lengths, self.overhead, self.departure, spread)

    def model(self):
        return CellModel(self.regions, self.kind, lambda threads: model.share_factor(self.lengths, threads))


def spans(length, radius):
    """Taps of each position's window along one axis, clipped at the picture's edges."""
    return [min(i + radius, length - 1) - max(i - radius, 0) + 1 for i in range(length)]


def bundled(rows, cols):
    return {"smooth1": Cell(5 * 17 * rows * cols, "merge", 0.03, spans(cols, 8), 0.004),
            "smooth2": Cell(5 * rows * cols, "merge", 0.06, spans(rows, 8), 0.004),
            "smooth3": Cell(5 * rows, "plain", 0.003, [cols], 0.004),
            "smooth4": Cell(5, "plain", 0.002, [rows], 0.004)}


def large(rows, cols, departure):
    return {"smooth3": Cell(5 * rows, "plain", 0.95, [cols], 0.3, departure),
            "smooth4": Cell(5, "plain", 0.8, [rows], 0.3, departure)}


def spreading(cells, spreads):
    return {program: cell.spreading(spreads[program]) if program in spreads else cell
            for program, cell in cells.items()}


class Checks(unittest.TestCase):
    def test_a_programs_output_is_read_in_the_format_its_builds_record_carries(self):
        programs = [{"name": f"smooth{v}", "version": v} for v in (1, 2, 3)]
        cases = [
            ({"row_start": "Threads ", "cell_start": " | ", "cell_decimals": 5}, "smooth1",
             "H\nThreads 4 | 0.12500", "0.12500"),
            ({"row_start": "Threads ", "cell_start": " | ", "cell_decimals": 5}, "smooth2", " | 1.00000", "1.00000"),
            ({"row_start": "Threads ", "cell_start": " | ", "cell_decimals": 5}, "smooth3", " | 0.00001\n", "0.00001"),
            ({"row_start": "Threads ", "cell_start": " | ", "cell_decimals": 5}, "smooth2", " | 1.000", None),
            ({"row_start": "T(", "cell_start": "+", "cell_decimals": 0}, "smooth1", "H\nT(2+3", "3"),
        ]
        for table, program, printed, seconds in cases:
            with self.subTest(table=table, printed=printed):
                build = Build("b", Path("/b"), {"header": "H", "programs": programs, **table})
                shape = output_shape(build, program).fullmatch(printed)
                self.assertEqual(shape and shape["seconds"], seconds)

    def test_the_filter_time_is_read_at_full_resolution_and_refused_when_malformed_or_missing(self):
        prints, older = {"reports_time": True}, {}
        cases = [
            (prints, "\t\t0.002Tiempo del filtro: 0.002345678\n", ("\t\t0.002", 0.002345678)),
            (prints, "\t\t0.000\nTiempo del filtro: 0.000012345\n", ("\t\t0.000\n", 0.000012345)),
            # Whatever follows the time line (another report line) is left in place.
            (prints, "\t\t1.500Tiempo del filtro: 1.500000001\nPartes: x\n", ("\t\t1.500Partes: x\n", 1.500000001)),
            (older, "\t\t0.002", ("\t\t0.002", None)),
            (prints, "\t\t0.002", "no filter time"),
            (prints, "\t\t0.002Tiempo del filtro: 0.0023\n", "malformed filter time"),
            (prints, "\t\t0.002Tiempo del filtro: 2.3e-3\n", "malformed filter time"),
            (prints, "\t\t0.002Tiempo del filtro: \n", "malformed filter time"),
            (older, "\t\t0.002Tiempo del filtro: 0.002x45678\n", "malformed filter time"),
            (prints, "Tiempo del filtro: 0.002345678\nTiempo del filtro: 0.002345678\n", "malformed filter time"),
        ]
        for record, printed, expected in cases:
            with self.subTest(printed=printed):
                build = Build("b", Path("/b"), record)
                if isinstance(expected, tuple):
                    self.assertEqual(split_time("p", printed, build), expected)
                else:
                    with self.assertRaisesRegex(SweepError, f"^p printed (a )?{expected}"):
                        split_time("p", printed, build)

    def test_a_team_smaller_than_asked_is_named_before_what_the_runtime_said_of_it(self):
        class Result:
            def __init__(self, status, out, err):
                self.returncode, self.stdout, self.stderr = status, out.encode(), err.encode()

        warning = "OMP: Warning #96: Cannot form a team with 2 threads, using 1 instead.\n"
        cases = [
            (Result(0, "0.5\nHilos por region: 2\n", ""), None),
            (Result(0, "0.5\nHilos por region: 1\n", warning),
             "^p ran its regions with 1 thread instead of 2; the OpenMP runtime said on standard error "
             "'OMP: Warning #96: Cannot form a team"),
            (Result(0, "0.5\nHilos por region: 1\n", ""), "^p ran its regions with 1 thread instead of 2$"),
            (Result(0, "0.5\nHilos por region: 2\n", "a warning\n"), "^p wrote on standard error: 'a warning"),
            (Result(3, "0.5\n", warning), "^p exited with status 3"),
        ]
        for result, message in cases:
            with self.subTest(message=message):
                if message is None:
                    self.assertEqual(check_run("p", result, 2), "0.5\n")
                else:
                    with self.assertRaisesRegex(SweepError, message):
                        check_run("p", result, 2)


class TimeLeft(unittest.TestCase):
    def test_once_the_first_thread_count_is_done_the_estimate_is_within_a_quarter(self):
        # (thread counts, smooth1's cap, repetitions, series of cells). The cells' times follow the
        # cost model up to their departure: cores that share memory or run other work make the
        # large picture's cells at many threads half again as long as the model says. Adaptively,
        # the cells' runs spread so that they stop at their least runs, narrow at 13 (runs that
        # slow down partway), stay wide to their most runs (quick ones) or to their 5 s.
        unequal_cores = lambda threads: 1.0 if threads < 8 else 1.5  # noqa: E731
        wide = alternating(1.0, 1.1)
        narrow_at_13 = after(6, alternating(1.0, 1.041), after(9, constant(1.0), constant(1.041)))
        cases = {
            "the README's main command": ([1, 2, 4, 8, 16], 4, Repetitions(3), {
                "bundled": bundled(180, 240), "large": large(3472, 4628, unequal_cores)}),
            "every program at every count": ([1, 2, 3, 6, 12], None, Repetitions(2), {"bundled": bundled(60, 80)}),
            "the large picture alone, one repetition": ([1, 4, 15], None, Repetitions(1),
                                                        {"large": large(2000, 2600, unequal_cores)}),
            "the README's main command, adaptive": ([1, 2, 4, 8, 16], 4, Repetitions(), {
                "bundled": spreading(bundled(180, 240), {"smooth1": wide, "smooth2": narrow_at_13, "smooth3": wide}),
                "large": spreading(large(3472, 4628, unequal_cores), {"smooth3": wide})}),
            "every program at every count, adaptive": ([1, 2, 3, 6, 12], None, Repetitions(), {
                "bundled": spreading(bundled(60, 80), {"smooth1": narrow_at_13, "smooth2": wide,
                                                       "smooth4": narrow_at_13}),
                "large": spreading(large(700, 900, unequal_cores), {"smooth3": wide, "smooth4": narrow_at_13})}),
        }
        for name, (counts, cap, repetitions, series) in cases.items():
            with self.subTest(name):
                runs = lambda program, threads: cap is None or program != "smooth1" or threads <= cap  # noqa
                cells = {(one, program): cell for one, programs in series.items()
                         for program, cell in programs.items()}
                kinds = sorted({cell.kind for cell in cells.values()})
                warm_up = [step(one, program, counts[0]) for one, program in cells if runs(program, counts[0])]
                warm_up += [step(kind, "region-cost", threads) for threads in counts for kind in kinds]
                rounds = [[step(one, program, threads) for one, program in cells if runs(program, threads)]
                          + [step(kind, "region-cost", threads) for kind in kinds] for threads in counts]
                plan = Plan(warm_up, rounds, repetitions)

                def run(one):
                    if one.times_a_region:
                        return REGION_COST_WALL, region_cost(one.series, one.threads)
                    printed = cells[one.series, one.program].seconds(one.threads, max(0, one.repetition - 1))
                    return cells[one.series, one.program].overhead + printed, printed

                estimates = DurationEstimates()
                estimates.models.update({(BUILD.label, *key): cell.model() for key, cell in cells.items()})
                # What is left is asked right after each step, as the sweep asks it.
                walls, lefts, first_count_done = [], [], None
                for one, left in plan.walk():
                    wall, printed = run(one)
                    estimates.add(one, wall, printed)
                    if one.repetition:
                        plan.record(one, wall, printed)
                        if one.threads == counts[0]:
                            first_count_done = len(walls) + 1
                    walls.append(wall)
                    lefts.append(left(estimates.guess))
                for index, left in enumerate(lefts):
                    actual = sum(walls[index + 1:])
                    if index + 1 >= first_count_done and actual:
                        self.assertAlmostEqual(left / actual, 1, delta=0.25, msg=f"after step {index + 1} of {len(walls)}")

    def test_a_cell_without_its_model_or_region_costs_keeps_its_nearest_time(self):
        # (models, region costs measured): the guess for smooth2 at 4 threads, which ran at 1 and 2.
        cell = Cell(1000, "merge", 0.1, [100], 0.01)
        cases = [
            ({}, True, 0.01 + cell.seconds(2)),
            ({(BUILD.label, "s", "smooth2"): cell.model()}, False, 0.01 + cell.seconds(2)),
            ({(BUILD.label, "s", "smooth2"): cell.model()}, True, 0.01 + cell.seconds(4)),
        ]
        for models, with_costs, expected in cases:
            with self.subTest(models=bool(models), with_costs=with_costs):
                estimates = DurationEstimates()
                estimates.models.update(models)
                for threads in (1, 2):
                    estimates.add(step("s", "smooth2", threads), 0.01 + cell.seconds(threads), cell.seconds(threads))
                if with_costs:
                    for threads in (1, 2, 4):
                        estimates.add(step("merge", "region-cost", threads), REGION_COST_WALL,
                                      region_cost("merge", threads))
                self.assertAlmostEqual(estimates.guess(step("s", "smooth2", 4)), expected)


class Lazy(unittest.TestCase):
    def test_a_plan_counts_and_makes_its_steps_as_they_run(self):
        rounds = [[step("s", "smooth4", threads), step("plain", "region-cost", threads)] for threads in (1, 2)]
        plan = Plan([step("s", "smooth4", 1)], rounds, Repetitions(10**8))
        self.assertEqual(len(plan), 1 + 4 * 10**8)
        self.assertEqual(plan.recorded_runs(), 2 * 10**8)
        first = [one for one, _ in itertools.islice(plan.walk(), 4)]
        self.assertEqual([(one.program, one.threads, one.repetition, one.round_name) for one in first],
                         [("smooth4", 1, 0, ""), ("smooth4", 1, 1, "repetition 1/100000000"),
                          ("region-cost", 1, 1, "repetition 1/100000000"),
                          ("smooth4", 1, 2, "repetition 2/100000000")])

    def test_what_is_left_sums_the_steps_still_to_run(self):
        rounds = [[step("s", f"p{threads}", threads), step("plain", "region-cost", threads)]
                  for threads in (1, 2, 3)]
        plan = Plan([step("s", "warm", 1), step("plain", "region-cost", 2)], rounds, Repetitions(3))
        guess = lambda one: one.threads * (10 if one.times_a_region else 1)  # noqa: E731
        walked = [one for one, _ in Plan(plan.first, plan.rounds, plan.repetitions).walk()]
        self.assertEqual(len(walked), len(plan))
        for index, (_, left) in enumerate(plan.walk()):
            self.assertEqual(left(guess), sum(map(guess, walked[index + 1:])), index)


def alternating(low, high):
    return lambda run: (low, high)[run % 2]


def after(count, first, then):
    return lambda run: first(run) if run < count else then(run)


def constant(seconds):
    return lambda run: seconds


class Stopping(unittest.TestCase):
    """Adaptive repetitions: at least 6 runs, for a 95 % interval of the median; then more until
    its half-width is within 2 % of the median, or 20 runs, or 5 s of the cell's whole runs."""

    def walk_cells(self, repetitions, cells, counts=(1,)):
        """Walks a plan of these cells (name -> (printed time of run n, whole-run seconds)) at each
        thread count, recording every run; returns the steps walked, as (name, threads, repetition)."""
        rounds = [[step("s", name, threads) for name in cells] for threads in counts]
        plan = Plan([], rounds, repetitions)
        walked = []
        for one, _ in plan.walk():
            printed, wall = cells[one.program]
            walked.append((one.program, one.threads, one.repetition))
            plan.record(one, wall, printed(one.repetition - 1))
        return walked

    def test_each_cell_stops_at_the_first_run_its_rule_allows(self):
        # (printed times by run, whole-run seconds, repetitions): the runs the cell gets. Narrow is the
        # median's 98 % interval within 2 %, which 7 runs are the fewest to have.
        cases = {
            "steady: narrow at the fewest runs of a 98 % interval": (constant(0.100), 0.1, Repetitions(), 7),
            "half-width 1.96 %: narrow": (alternating(0.100, 0.104), 0.1, Repetitions(), 7),
            "steady, more runs asked for a comparison of many cells": (constant(0.100), 0.1, Repetitions(least=8), 8),
            "half-width 2.44 %, quick runs: the most runs": (alternating(0.100, 0.105), 0.01, Repetitions(), 20),
            "wide, 1 s runs: 5 s spent, but the least runs first": (alternating(1.0, 2.0), 1.0, Repetitions(), 6),
            "wide, 0.4 s runs: 5 s spent after 13": (alternating(0.1, 0.2), 0.4, Repetitions(), 13),
            "one slow run of six: narrow once the interval drops it, at 11": (
                after(5, constant(0.1), after(6, constant(0.3), constant(0.1))), 0.1, Repetitions(), 11),
            "three slow of six, then steady: narrow at 17": (
                after(6, alternating(1.0, 1.5), constant(1.0)), 0.01, Repetitions(), 17),
            "0.000 printed: a median of 0 is never narrow": (constant(0.0), 0.005, Repetitions(), 20),
            "a fixed count, however wide": (alternating(0.1, 0.2), 0.1, Repetitions(3), 3),
            "a fixed count, however narrow": (constant(0.1), 0.1, Repetitions(8), 8),
        }
        for name, (printed, wall, repetitions, runs) in cases.items():
            with self.subTest(name):
                walked = self.walk_cells(repetitions, {"smooth3": (printed, wall)})
                self.assertEqual([repetition for _, _, repetition in walked], list(range(1, runs + 1)))

    def test_an_empty_regions_timings_stop_at_the_least_runs(self):
        plan = Plan([], [[step("plain", "region-cost", 1)]], Repetitions())
        walked = []
        for one, _ in plan.walk():
            walked.append(one)
            plan.record(one, 0.01, 1e-6 * (1 + one.repetition % 2))
        self.assertEqual(len(walked), 6)

    def test_a_finished_cell_drops_out_of_the_later_rounds(self):
        cells = {"steady": (constant(0.1), 0.1), "wide": (alternating(0.1, 0.2), 0.1),
                 "slow": (alternating(0.1, 0.2), 1.0)}
        walked = self.walk_cells(Repetitions(), cells, counts=(1, 2))
        for threads in (1, 2):
            rounds = {}
            for name, count, repetition in walked:
                if count == threads:
                    rounds.setdefault(repetition, []).append(name)
            self.assertEqual(rounds, {**{run: ["steady", "wide", "slow"] for run in range(1, 7)},
                                      7: ["steady", "wide"], **{run: ["wide"] for run in range(8, 21)}})
        # Each thread count's rounds are done before the next count's begin.
        self.assertEqual([count for _, count, _ in walked], sorted(count for _, count, _ in walked))

    def test_what_is_left_is_at_most_the_cells_budgets_and_exactly_them_when_none_narrows(self):
        # Whole runs of constant length: a wide cell runs max(6, ceil(5 s / run)) times, at most 20;
        # before any cell has finished the estimate counts every cell as wide, so a cell that
        # narrows leaves less than it says; later it expects what the finished cells took.
        for narrows in (False, True):
            with self.subTest(narrows=narrows):
                walls = {"p1": 0.3, "p2": 1.5, "p3": 0.01}
                printed = constant(0.1) if narrows else alternating(0.1, 0.2)
                rounds = [[step("s", name, threads) for name in walls] for threads in (1, 2)]
                plan = Plan([step("s", "p1", 1)], rounds, Repetitions())
                guess = lambda one: walls[one.program]  # noqa: E731
                lefts, spent = [], []
                for one, left in plan.walk():
                    if one.repetition:
                        plan.record(one, walls[one.program], printed(one.repetition))
                    spent.append(walls[one.program])
                    lefts.append(left(guess))
                actual = [sum(spent[index + 1:]) for index in range(len(spent))]
                for index, (estimate, rest) in enumerate(zip(lefts, actual)):
                    if narrows:
                        self.assertGreaterEqual(estimate, rest - 1e-9, index)
                    else:
                        self.assertAlmostEqual(estimate, rest, msg=index)
                self.assertEqual(len(plan), len(spent))


if __name__ == "__main__":
    unittest.main()
