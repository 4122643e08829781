#!/usr/bin/env python3
"""The family-wise error rate of a summary's verdicts under the sweep's own stopping rule: summaries
of identical builds ("after" against "before", each cell's times of one law), their cells run
round after round by the sweep's plan until its adaptive rule stops them, then judged as the report
judges them (Holm's step-down). Prints, per law and number of cells, the share of summaries that
name any false faster or slower, with its standard error, and the runs the cells took.

The runs are quick (the most runs, not the 5 s, end a cell). --apart stops each build's cell on its
own runs, as cells that are not compared with each other stop, for the rate that rule would give.

Usage: tools/benchmarks/verdict_error_rate.py [--summaries N] [--cells N,N,...] [--apart] [--seed N]
"""

import argparse
import math
import random
import sys
from pathlib import Path

sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from sweeplib import stats  # noqa: E402
from sweeplib.record import Build  # noqa: E402
from sweeplib.runner import Plan, Repetitions, Step, cell_key  # noqa: E402



def log_normal(draw, _):
    return 0.1 * math.exp(draw.gauss(0, 0.03))


def load_step(draw):
    """Log-normal 3 %, 10 % more from a round on (drawn anew for each summary), for both builds
    alike, as the rounds interleave them."""
    step = draw.randrange(1, 20)
    return lambda source, round_index: log_normal(source, round_index) * (1.1 if round_index >= step else 1)


# Run times by law, about 0.1 s: for each summary, from the random source, the law of its runs,
# which takes the random source and the round (from 0) that a run is in.
LAWS = {
    "log-normal 3 %": lambda draw: log_normal,
    "shifted exponential, 3 % above its start on average": lambda draw: (
        lambda source, _: 0.1 * (1 + source.expovariate(1 / 0.03))),
    "bimodal 60/40, modes 4 % apart, 1 % each": lambda draw: (
        lambda source, _: 0.1 * (1.0 if source.random() < 0.6 else 1.04) * math.exp(source.gauss(0, 0.01))),
    "log-normal 3 %, 10 % more from a random round on": load_step,
}
BUILDS = (Build("after", Path("after")), Build("before", Path("before")))


def simulated_summary(law, cells, draw, apart=False):
    """One summary's comparisons (as stats.holm_verdicts takes them), its cells run by the sweep's
    plan under its adaptive rule, and the runs they took. apart: each build's cell stops on its own."""
    steps = [Step(build, f"s {build.label}" if apart else "s", f"p{cell}", 1, 0, "")
             for cell in range(cells) for build in BUILDS]
    plan = Plan([], [steps], Repetitions(least=stats.least_runs_for(cells)))
    for step in plan.walk():
        plan.record(step, 0.01, law(draw, step.repetition - 1))
    times = [plan.times[cell_key(step)] for step in steps]
    return [[(times[index], times[index + 1])] for index in range(0, len(times), 2)], sum(map(len, times))


def false_summaries(law, cells, summaries, draw, apart=False):
    """How many of these summaries of a law name a false faster or slower, and the runs per cell."""
    false, runs = 0, 0
    for _ in range(summaries):
        family, taken = simulated_summary(law(draw), cells, draw, apart)
        runs += taken
        false += any(one["verdict"] in (stats.FASTER, stats.SLOWER) for one in stats.holm_verdicts(family))
    return false, runs / (summaries * cells * len(BUILDS))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--summaries", type=int, default=2000)
    parser.add_argument("--cells", default="10,20,40")
    parser.add_argument("--apart", action="store_true")
    parser.add_argument("--seed", type=int, default=36)
    args = parser.parse_args()
    draw = random.Random(args.seed)
    print(f"{args.summaries} summaries of identical builds per law and number of cells, "
          f"{'each cell stopping on its own' if args.apart else 'compared cells stopping together'}")
    for name, law in LAWS.items():
        for cells in map(int, args.cells.split(",")):
            false, runs = false_summaries(law, cells, args.summaries, draw, args.apart)
            rate = false / args.summaries
            print(f"{name}, {cells} cells: {100 * rate:.2f} % (standard error "
                  f"{100 * math.sqrt(rate * (1 - rate) / args.summaries):.2f} %) of the summaries name a false "
                  f"difference; {runs:.1f} runs a cell", flush=True)


if __name__ == "__main__":
    main()
