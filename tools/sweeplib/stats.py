"""The statistics of a sweep's recorded runs: each cell's times, the region costs, the 95 %
interval of a cell's median and the ratio of two cells' times (or of several pairs of cells pooled)
with its interval and verdict, the verdicts of one summary held to one family-wise error rate.

Every interval is distribution-free, as run times are skewed and come in few repetitions: the
median's from order statistics and the binomial law, the ratio's from the Hodges-Lehmann estimate
on log times and the rank-sum (Mann-Whitney) law. Both are exact, counted with whole numbers;
only the rank-sum law of large samples is approximated by the normal law.
"""

import bisect
import functools
import itertools
import math
import statistics
from fractions import Fraction

# The chance that one summary's verdicts say faster or slower of anything that is not, at most
# (family-wise, by Holm's step-down); alone, a cell's interval is at 1 - ERROR_RATE.
ERROR_RATE = Fraction(1, 20)
# Each tail of a 95 % interval holds at most this share: the interval's coverage is at least 95 %.
TAIL = ERROR_RATE / 2
# The adaptive rule stops a cell once this stricter interval of its median (98 %) is narrow:
# stopping on the 95 % interval itself picks the runs whose interval happens to be narrow, and then
# covers the median less than 95 % of the time.
STOPPING_TAIL = Fraction(1, 100)
# Above this many pairs of runs (n x m) the rank-sum law is taken as normal; up to it counting its
# n x m + 1 values costs at most a million steps. Several pairs of cells pooled are counted up to
# fewer pairs, as their laws are multiplied out one by one.
MOST_EXACT_PAIRS = 10_000
MOST_EXACT_POOLED_PAIRS = 2_500
# A median whose interval's half-width is above this share of it is marked as wide; a ratio whose
# interval lies within this share of 1 is the same.
NOISE = 0.02

# The timings of a probe within this factor of its quickest are of its quickest mode.
MODE_BAND = 1.1

FASTER, SLOWER, SAME, UNDECIDED = "faster", "slower", "the same", "undecided"
# A ratio pooled over cells whose own ratios point both ways gets no verdict.
DIFFER = "differ in direction"
WIDE, TOO_FEW_RUNS = "wide", "too few runs"


def times_by_cell(runs):
    """The seconds of the runs, by cell: (build, series, program, threads)."""
    times = {}
    for run in runs:
        times.setdefault((run["build"], run["series"], run["program"], run["threads"]), []).append(
            run["seconds"])
    return times


def quickest_mode(timings):
    """The median of the timings within MODE_BAND of the quickest: the mode of a probe that other
    work on the machine, or a process that started in a slower state, has not lengthened. Of three
    timings at 0.64 us and three at 1.61 us it is 0.64 us, where the median of all six, 1.13 us, is
    a time none of them took."""
    quickest = min(timings)
    return statistics.median(sorted(value for value in timings if value <= MODE_BAND * quickest))


def region_costs(timings):
    """The seconds of one empty region, by (build, kind, threads): the quickest mode of its timings."""
    times = {}
    for cost in timings:
        times.setdefault((cost["build"], cost["kind"], cost["threads"]), []).append(cost["seconds"])
    return {key: quickest_mode(values) for key, values in times.items()}


def within_tail(count, total, tail=TAIL):
    """Whether count outcomes of total equally likely ones are at most the tail's share; exact."""
    return count <= total * Fraction(tail)


@functools.cache
def median_interval_rank(count, tail=TAIL):
    """The rank k (from 1) of the lower end of the interval of the median of count runs whose tails
    each hold at most `tail`, whose upper end is rank count + 1 - k, or None when no such interval
    exists (fewer than 6 runs for 95 %). The median lies below the k-th smallest run when fewer
    than k runs lie below it, of probability P(B < k) for B binomial(count, 1/2); k is the largest
    for which that is within the tail."""
    below, rank = 0, 0
    while True:
        below += math.comb(count, rank)  # outcomes with at most `rank` runs below the median
        if not within_tail(below, 2**count, tail):
            return rank or None
        rank += 1


# The fewest runs whose median has a 95 % interval.
LEAST_RUNS = next(count for count in range(1, 100) if median_interval_rank(count))


def median_interval(times, tail=TAIL):
    """The 95 % interval (low, high) of the median of times (or of the tail's), or None for fewer
    than 6 times."""
    rank = median_interval_rank(len(times), tail)
    if rank is None:
        return None
    ordered = sorted(times)
    return ordered[rank - 1], ordered[len(ordered) - rank]


def cell_summary(times, tail=TAIL):
    """A cell's median and its 95 % interval (or the tail's), the interval's half-width as a share of
    the median, and why the cell is flagged: its interval is wide (half-width above NOISE of the
    median), or it has too few runs for an interval; None when neither."""
    median = statistics.median(times)
    interval = median_interval(times, tail)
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


@functools.lru_cache(maxsize=256)
def rank_sum_law(sizes):
    """The law of the rank-sum statistic summed over independent pairs of samples of these sizes
    ((n, m), ...): for each u, how many of the equally likely orders give at most u, and how many
    orders there are. One pair's law is rank_sum_counts; several pairs' is their product."""
    counts, total = [1], 1
    for n, m in sizes:
        one = rank_sum_counts(min(n, m), max(n, m))
        product = [0] * (len(counts) + len(one) - 1)
        for u, count in enumerate(counts):
            if count:
                for v, other in enumerate(one):
                    product[u + v] += count * other
        counts, total = product, total * math.comb(n + m, n)
    return list(itertools.accumulate(counts)), total


def counted_exactly(sizes):
    pairs = sum(n * m for n, m in sizes)
    return pairs <= (MOST_EXACT_PAIRS if len(sizes) == 1 else MOST_EXACT_POOLED_PAIRS)


def rank_sum_spread(sizes):
    """The mean and standard deviation of the summed rank-sum statistic, for the normal law."""
    pairs = sum(n * m for n, m in sizes)
    return pairs / 2, math.sqrt(sum(n * m * (n + m + 1) for n, m in sizes) / 12)


def pooled_cut(sizes, exact=None, tail=TAIL):
    """The rank c of the ends of the interval of the Hodges-Lehmann estimate among the ordered
    pairwise differences of pairs of samples of these sizes ((n, m), ...) at this tail: it runs from
    the c-th smallest to the c-th largest, c being one more than the largest u with P(U <= u) within
    the tail for U the rank-sum statistics summed. None when no u is (too few runs: C(n + m, n)
    under 40 for 95 % with one pair). exact: count the law (by default up to MOST_EXACT_PAIRS pairs)
    or take it as normal, with a continuity correction."""
    sizes = tuple(sizes)
    if exact is None:
        exact = counted_exactly(sizes)
    if exact:
        cumulative, total = rank_sum_law(sizes)
        return bisect.bisect_right(cumulative, math.floor(total * Fraction(tail))) or None
    mean, spread = rank_sum_spread(sizes)
    cut = math.floor(mean - statistics.NormalDist().inv_cdf(1 - float(tail)) * spread + 0.5)
    return cut if cut > 0 else None


def positive(strata):
    return strata and all(times and baseline and min(times) > 0 and min(baseline) > 0 for times, baseline in strata)


def log_differences(strata):
    """Every pairwise difference of log times within each pair of cells, sorted."""
    return sorted(math.log(a) - math.log(b) for times, baseline in strata for a in times for b in baseline)


def pooled_ratio(strata, tail=TAIL):
    """The ratio of times to baseline's common to the pairs of cells (times, baseline) in strata:
    the Hodges-Lehmann estimate on log times (the median of every pairwise difference of logs
    within each pair, exponentiated), and its interval at this tail from the law of the rank-sum
    statistics summed over the pairs, or None with too few runs. None for both when a time is not
    above 0, whose log does not exist. One pair is the plain two-sample estimate."""
    if not positive(strata):
        return None, None
    estimate = math.exp(statistics.median(log_differences(strata)))
    cut = pooled_cut([(len(times), len(baseline)) for times, baseline in strata], tail=tail)
    if cut is None:
        return estimate, None
    differences = log_differences(strata)
    return estimate, (math.exp(differences[cut - 1]), math.exp(differences[-cut]))


def rank_sum_p_value(strata):
    """The two-sided p-value of the exact rank-sum test (summed over the pairs of cells) of equal
    laws: the chance of a statistic at least as far from its centre, ties counted as half a pair
    and rounded against the test."""
    sizes = tuple((len(times), len(baseline)) for times, baseline in strata)
    below = sum((a < b) + (a == b) / 2 for times, baseline in strata for a in times for b in baseline)
    pairs = sum(n * m for n, m in sizes)
    nearer = math.ceil(min(below, pairs - below))
    if counted_exactly(sizes):
        cumulative, total = rank_sum_law(sizes)
        return min(1.0, float(2 * Fraction(cumulative[nearer], total)))
    mean, spread = rank_sum_spread(sizes)
    return min(1.0, 2 * statistics.NormalDist().cdf((nearer + 0.5 - mean) / spread))


def verdict(interval):
    """Of a ratio of times with this interval: the same when it lies within NOISE of 1 (an
    equivalence test), faster or slower when it lies wholly below or above 1, undecided otherwise
    and without an interval."""
    if interval is None:
        return UNDECIDED
    low, high = interval
    if 1 - NOISE <= low and high <= 1 + NOISE:
        return SAME
    if high < 1:
        return FASTER
    return SLOWER if low > 1 else UNDECIDED


def would_have_seen(ratio, interval):
    """The smallest change of the times, as a share of the baseline's, that a comparison of this
    ratio and interval would have named faster or slower: the same runs, scaled, move both by the
    change, so the interval lies wholly above 1 + NOISE's band from a slow-down of ratio / low - 1
    (or 1.02 ratio / high - 1) on, wholly below from a speed-up of 1 - ratio / high (or 1 - 0.98
    ratio / low); the larger of the two. None without an interval."""
    if ratio is None or interval is None:
        return None
    low, high = interval
    return max(max(ratio / low, (1 + NOISE) * ratio / high) - 1, 1 - min(ratio / high, (1 - NOISE) * ratio / low))


def differ_in_direction(cells):
    """Whether cells (ratio, interval) to be pooled into one point both ways: one below 1 - NOISE
    and one above 1 + NOISE whose intervals don't meet, so that no one ratio is common to them and
    their pooled ratio would mix opposite effects. Cells whose intervals meet, however their ratios
    scatter about 1, can share one."""
    below = [interval for ratio, interval in cells if interval and ratio < 1 - NOISE]
    above = [interval for ratio, interval in cells if interval and ratio > 1 + NOISE]
    return any(lower[1] < upper[0] for lower in below for upper in above)


def excludes_one(interval):
    """Whether the interval lies wholly below or above 1: a rejected equality, "the same" within
    NOISE of 1 as well as faster or slower."""
    return interval is not None and (interval[1] < 1 or interval[0] > 1)


def holm_verdicts(comparisons, error_rate=ERROR_RATE):
    """The verdicts of one summary's comparisons (each a list of pairs of cells, times and baseline,
    see pooled_ratio), holding the chance of any false faster or slower to error_rate: Holm's
    step-down over the comparisons that have a 95 % interval, in the order of their exact rank-sum
    p-values, the k-th (from 0) of m tested at error_rate / (m - k), until the first whose interval
    at that level holds 1; it and all after it keep their intervals at its level. Per comparison,
    in the order given: ratio, interval, its level (coverage), verdict and p_value. A comparison
    whose interval at its level does not exist (too few runs for so many verdicts) shows its 95 %
    interval, undecided."""
    verdicts = [None] * len(comparisons)
    tested = []
    for index, strata in enumerate(comparisons):
        ratio, interval = pooled_ratio(strata)
        if interval is None:
            verdicts[index] = {"ratio": ratio, "interval": None, "level": None, "verdict": UNDECIDED,
                               "p_value": None}
        else:
            tested.append((rank_sum_p_value(strata), index))
    tested.sort()
    stopped = None  # the level of the first comparison not rejected
    for step, (p_value, index) in enumerate(tested):
        level = stopped or error_rate / (len(tested) - step)
        ratio, interval = pooled_ratio(comparisons[index], level / 2)
        word = verdict(interval)
        if stopped is None and not excludes_one(interval):
            stopped = level
        elif stopped is not None and word in (FASTER, SLOWER):
            word = UNDECIDED  # rank ties can part an interval from the p-value's order
        if interval is None:
            ratio, interval = pooled_ratio(comparisons[index])
            level, word = ERROR_RATE, UNDECIDED
        verdicts[index] = {"ratio": ratio, "interval": interval, "level": float(1 - level), "verdict": word,
                           "p_value": p_value}
    return verdicts


def least_runs_for(verdicts, error_rate=ERROR_RATE):
    """The fewest runs per cell (at least LEAST_RUNS) with which a comparison of two cells can be
    decided among this many verdicts: the first of Holm's steps tests at error_rate / verdicts, and
    n runs against n give at best a two-sided p-value of 2 / C(2n, n)."""
    return next(runs for runs in itertools.count(LEAST_RUNS)
                if within_tail(2, math.comb(2 * runs, runs), error_rate / max(1, verdicts)))
