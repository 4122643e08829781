"""The statistics of a sweep's recorded runs: each cell's times, the median region costs, the 95 %
interval of a cell's median and the ratio of two cells' times with its interval and verdict.

Every interval is distribution-free, as run times are skewed and come in few repetitions: the
median's from order statistics and the binomial law, the ratio's from the Hodges-Lehmann estimate
on log times and the rank-sum (Mann-Whitney) law. Both are exact, counted with whole numbers;
only the rank-sum law of large samples is approximated by the normal law.
"""

import math
import statistics

# Each tail of a 95 % interval holds at most this share: the interval's coverage is at least 95 %.
TAIL = 0.025
# The normal law's quantile of 1 - TAIL, for the rank-sum law of large samples.
NORMAL_QUANTILE = 1.959963984540054
# Above this many pairs of runs (n x m) the rank-sum law is taken as normal; up to it counting its
# n x m + 1 values costs at most a million steps.
MOST_EXACT_PAIRS = 10_000
# A median whose interval's half-width is above this share of it is marked as wide; a ratio whose
# interval lies within this share of 1 is no difference.
NOISE = 0.02

FASTER, SLOWER, SAME = "faster", "slower", "no difference"
WIDE, TOO_FEW_RUNS = "wide", "too few runs"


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


def within_tail(count, total):
    """Whether count outcomes of total equally likely ones are at most TAIL of them; exact."""
    return count * 1000 <= total * round(TAIL * 1000)


def median_interval_rank(count):
    """The rank k (from 1) of the lower end of the 95 % interval of the median of count runs, whose
    upper end is rank count + 1 - k, or None when no such interval exists (fewer than 6 runs). The
    median lies below the k-th smallest run when fewer than k runs lie below it, of probability
    P(B < k) for B binomial(count, 1/2); k is the largest for which that is within the tail."""
    below, rank = 0, 0
    while True:
        below += math.comb(count, rank)  # outcomes with at most `rank` runs below the median
        if not within_tail(below, 2**count):
            return rank or None
        rank += 1


# The fewest runs whose median has a 95 % interval.
LEAST_RUNS = next(count for count in range(1, 100) if median_interval_rank(count))


def median_interval(times):
    """The 95 % interval (low, high) of the median of times, or None for fewer than 6 times."""
    rank = median_interval_rank(len(times))
    if rank is None:
        return None
    ordered = sorted(times)
    return ordered[rank - 1], ordered[len(ordered) - rank]


def cell_summary(times):
    """A cell's median and its 95 % interval, the interval's half-width as a share of the median,
    and why the cell is flagged: its interval is wide (half-width above NOISE of the median), or
    it has too few runs for an interval; None when neither."""
    median = statistics.median(times)
    interval = median_interval(times)
    if interval is None:
        return {"runs": len(times), "median": median, "interval": None, "half_width": None,
                "flag": TOO_FEW_RUNS}
    half_width = (interval[1] - interval[0]) / 2 / median if median > 0 else math.inf
    # Rounded, so that times of three decimals exactly NOISE apart are not wide by a binary digit.
    return {"runs": len(times), "median": median, "interval": interval, "half_width": half_width,
            "flag": WIDE if round(half_width, 9) > NOISE else None}


def rank_sum_counts(n, m):
    """How many of the C(n + m, n) equally likely orders of two samples of n and m untied values
    give each value u = 0 .. n m of the Mann-Whitney statistic (the pairs where the first sample's
    value is the smaller). These are the coefficients of the Gaussian binomial coefficient, the
    product over i = 1 .. n of (1 - q^(m + i)) / (1 - q^i), multiplied out one factor at a time."""
    counts = [1] + [0] * (n * m)
    for i in range(1, n + 1):
        for u in range(n * m, m + i - 1, -1):  # times 1 - q^(m + i)
            counts[u] -= counts[u - m - i]
        for u in range(i, n * m + 1):  # divided by 1 - q^i
            counts[u] += counts[u - i]
    return counts


def rank_sum_cut(n, m, exact=None):
    """The rank c of the ends of the 95 % interval of the Hodges-Lehmann estimate among the n m
    ordered pairwise differences: it runs from the c-th smallest to the c-th largest, c being one
    more than the largest u with P(U <= u) within the tail. None when no u is (too few runs:
    C(n + m, n) under 40). exact: count the law (by default up to MOST_EXACT_PAIRS pairs) or take
    it as normal, with a continuity correction."""
    pairs = n * m
    if exact is None:
        exact = pairs <= MOST_EXACT_PAIRS
    if exact:
        counts, total = rank_sum_counts(min(n, m), max(n, m)), math.comb(n + m, n)
        below, cut = 0, 0
        while within_tail(below + counts[cut], total):
            below += counts[cut]
            cut += 1
        return cut or None
    spread = math.sqrt(pairs * (n + m + 1) / 12)
    cut = math.floor(pairs / 2 - NORMAL_QUANTILE * spread + 0.5)
    return cut if cut > 0 else None


def hodges_lehmann_ratio(times, baseline):
    """The ratio of times to baseline's: the Hodges-Lehmann estimate on log times (the median of
    every pairwise difference of logs, exponentiated) and its 95 % interval, or None with too few
    runs. None for both when a time is not above 0, whose log does not exist."""
    if not times or not baseline or min(times) <= 0 or min(baseline) <= 0:
        return None, None
    differences = sorted(math.log(a) - math.log(b) for a in times for b in baseline)
    estimate = math.exp(statistics.median(differences))
    cut = rank_sum_cut(len(times), len(baseline))
    if cut is None:
        return estimate, None
    return estimate, (math.exp(differences[cut - 1]), math.exp(differences[-cut]))


def verdict(interval):
    """Faster, slower or no difference for a ratio of times with this interval: no difference when
    it holds 1 or lies within NOISE of it; None when there is no interval."""
    if interval is None:
        return None
    low, high = interval
    if low <= 1 <= high or (1 - NOISE <= low and high <= 1 + NOISE):
        return SAME
    return FASTER if high < 1 else SLOWER
