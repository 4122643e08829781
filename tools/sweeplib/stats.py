"""The statistics of a sweep's recorded runs: each cell's times and the median region costs."""

import statistics


def times_by_cell(runs):
    """The seconds of the runs, by cell: (build, series, program, threads)."""
    times = {}
    for run in runs:
        times.setdefault((run["build"], run["series"], run["program"], run["threads"]), []).append(
            run["seconds"])
    return times


def median_region_costs(region_costs):
    """The median seconds of one empty region, by (build, kind, threads)."""
    times = {}
    for cost in region_costs:
        times.setdefault((cost["build"], cost["kind"], cost["threads"]), []).append(cost["seconds"])
    return {key: statistics.median(values) for key, values in times.items()}
