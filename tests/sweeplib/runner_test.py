"""Tests of the sweep's plan and time-left estimate (sweeplib.runner) on synthetic durations.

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
from sweeplib.runner import CellModel, DurationEstimates, Plan, Step  # noqa: E402

BUILD = Build("b", Path("/nowhere"))
REGION_COST_WALL = 0.27  # a region-cost run, whatever the count


def step(series, program, threads):
    return Step(BUILD, series, program, threads, 0, "")


def region_cost(kind, threads):
    return 0.35e-6 * (1 + {"merge": 1.1, "plain": 0.6}[kind] * (threads - 1))


class Cell:
    """A synthetic program on a picture: its regions, their kind, its one-thread work, the loop its
    work is shared along, what a run costs besides the filter, and by how much its printed time
    departs from the model's at a thread count."""

    def __init__(self, regions, kind, work, lengths, overhead, departure=lambda threads: 1.0):
        self.regions, self.kind, self.work, self.lengths = regions, kind, work, lengths
        self.overhead, self.departure = overhead, departure

    def seconds(self, threads):
        expected = self.regions * region_cost(self.kind, threads) + self.work * model.share_factor(
            self.lengths, threads)
        return expected * self.departure(threads)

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


class TimeLeft(unittest.TestCase):
    def test_once_the_first_thread_count_is_done_the_estimate_is_within_a_quarter(self):
        # (thread counts, smooth1's cap, repetitions, series of cells). The cells' times follow the
        # cost model up to their departure: cores that share memory or run other work make the
        # large picture's cells at many threads half again as long as the model says.
        unequal_cores = lambda threads: 1.0 if threads < 8 else 1.5  # noqa: E731
        cases = {
            "the README's main command": ([1, 2, 4, 8, 16], 4, 3, {"bundled": bundled(180, 240),
                                                                   "large": large(3472, 4628, unequal_cores)}),
            "every program at every count": ([1, 2, 3, 6, 12], None, 2, {"bundled": bundled(60, 80)}),
            "the large picture alone, one repetition": ([1, 4, 15], None, 1,
                                                        {"large": large(2000, 2600, unequal_cores)}),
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
                    cell = cells[one.series, one.program]
                    return cell.overhead + cell.seconds(one.threads), cell.seconds(one.threads)

                estimates = DurationEstimates()
                estimates.models.update({(BUILD.label, *key): cell.model() for key, cell in cells.items()})
                walked = list(plan.walk())
                walls = [run(one)[0] for one, _ in walked]
                first_count_done = len(warm_up) + repetitions * len(rounds[0])
                for index, ((one, left), wall) in enumerate(zip(walked, walls)):
                    estimates.add(one, wall, run(one)[1])
                    actual = sum(walls[index + 1:])
                    if index + 1 >= first_count_done and actual:
                        self.assertAlmostEqual(left(estimates.guess) / actual, 1, delta=0.25,
                                               msg=f"after step {index + 1} of {len(walked)}")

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
        plan = Plan([step("s", "smooth4", 1)], rounds, 10**8)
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
        plan = Plan([step("s", "warm", 1), step("plain", "region-cost", 2)], rounds, 3)
        guess = lambda one: one.threads * (10 if one.times_a_region else 1)  # noqa: E731
        walked = list(plan.walk())
        self.assertEqual(len(walked), len(plan))
        for index, (_, left) in enumerate(walked):
            self.assertEqual(left(guess), sum(guess(one) for one, _ in walked[index + 1:]), index)


if __name__ == "__main__":
    unittest.main()
