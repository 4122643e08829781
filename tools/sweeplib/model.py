"""The cost model of a cell: the parallel regions a program enters on a picture, and its expected
time, the regions entered times the measured cost of an empty region plus the one-thread arithmetic
shared among the threads that get work."""

import math

from . import record as suite_record


def regions_per_run(record, entry, rows, cols):
    """The parallel regions that one run of the program enters on a picture of rows x cols."""
    return record["passes"] * suite_record.regions_per_pass(entry, rows, cols, record["radius"])


def grows_slower_than_pixels(record, entry, rows, cols):
    """Whether a picture twice as wide and high gives the program less than four times the regions:
    for those a larger picture lengthens the work more than the regions' count."""
    now = suite_record.regions_per_pass(entry, rows, cols, record["radius"])
    doubled = suite_record.regions_per_pass(entry, 2 * rows, 2 * cols, record["radius"])
    return doubled < 4 * now


def loop_lengths(shared_loop, rows, cols, radius):
    """The lengths of a version's work-shared loop over one picture, as the loop's name (the build
    record's shared_loop) says: window_rows or window_columns, each window's taps along that axis;
    output_rows or output_columns, the whole axis once."""
    span, axis = suite_record.loop_axis(shared_loop)
    length = {"rows": rows, "columns": cols}[axis]
    return suite_record.window_spans(length, radius) if span == "window" else [length]


def share_factor(lengths, threads):
    """The part of one thread's work that the busiest thread does: a loop of n iterations gives each
    thread at most ceil(n / T) of them, so loops shorter than the team leave threads idle."""
    return sum(math.ceil(n / threads) for n in lengths) / sum(lengths)


def explain_cell(record, entry, picture, medians, costs, build, threads):
    """Regions entered, their measured cost, the work left and the sum as the expected time, or None
    when the region cost or the one-thread time was not measured. medians: the program's median
    seconds by thread count; costs: the median region costs by (build, kind, threads)."""
    kind = entry["region_kind"]
    regions = regions_per_run(record, entry, picture["rows"], picture["cols"])
    cost, one_thread_cost = costs.get((build, kind, threads)), costs.get((build, kind, 1))
    one_thread = medians.get(1)
    if cost is None or one_thread_cost is None or one_thread is None:
        return None
    arithmetic = max(one_thread - regions * one_thread_cost, 0.0)
    lengths = loop_lengths(entry["shared_loop"], picture["rows"], picture["cols"], record["radius"])
    work = arithmetic * share_factor(lengths, threads)
    return {"regions": regions, "cost": cost, "regions_time": regions * cost, "work": work,
            "expected": regions * cost + work}
