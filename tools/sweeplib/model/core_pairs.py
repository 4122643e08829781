"""How much of each core that the sweep pins to a thread pinned there gets, and what two threads
pinned to two cores cost each other, for each pair of them, measured by the first build's core-pairs
probe before the runs: an empty region of two threads and a cache line passed from one to the other.
On a virtual machine the declared topology (one socket, one L3, all cores alike) hides which cores
are slow to reach, and which one is can change within an hour; another process or the host (steal
time) can keep a core busy, which the pairs' quickest batches, timed between its turns, don't show."""

import itertools
import math
import re
import statistics
import sys

from ..runner import SweepError, check_exit, quoted, run_child

CPUS = r"(\d+(?:,\d+)*|any)"
CORE_LINE = re.compile(rf"{CPUS} (0\.\d{{4}}|1\.0000)")
PAIR_LINE = re.compile(rf"{CPUS} {CPUS} (\d+\.\d{{9}}) (\d+\.\d{{9}})")
# A core whose pairs' median region takes this many times the other cores' median is out of line.
OUT_OF_LINE = 1.5
# A core of whose window a thread pinned there ran less than this share is taken from: one that
# another busy thread wants gives it about half, an idle one all but the few per cent that
# interrupts and the host's short visits take.
TAKEN_BELOW = 0.8
SHARES_HEADING = "a thread pinned to each core at once ran"


def measure(runner, build, team):
    """The matrix as result.json's core_pairs holds it, for the first `team` cores; None where the
    build has no probe or no team has two threads."""
    tool = build.tool("core_pairs")
    if tool is None or team < 2:
        return None
    where = f"core-pairs {team} ({build.label})"
    result = run_child([tool, str(team)], where, env=runner.environment(team, build), capture_output=True)
    printed = result.stdout.decode(errors="replace")
    if result.returncode == 1 and printed.startswith("core-pairs: "):
        # No team of two on two cores, under a thread limit say: the runs' own checks tell why.
        print(f"sweep: no core pairs measured: {printed.strip()}", file=sys.stderr)
        return None
    check_exit(where, result, printed)
    matrix = read_matrix(printed, build.label)
    if matrix is None:
        raise SweepError(f"{where} printed an unexpected output: {quoted(printed)}")
    return matrix


def read_matrix(printed, label):
    """The matrix from what core-pairs printed: a line per core, then one per pair of them in order;
    None where it printed anything else."""
    printed_lines = printed.splitlines()
    core_lines = list(itertools.takewhile(bool, map(CORE_LINE.fullmatch, printed_lines)))
    pair_lines = [PAIR_LINE.fullmatch(line) for line in printed_lines[len(core_lines):]]
    cores = [match[1] for match in core_lines]
    if (None in pair_lines or [match.group(1, 2) for match in pair_lines] != list(itertools.combinations(cores, 2))
            or not pair_lines or not printed.endswith("\n")):
        return None
    pairs = [{"cores": [match[1], match[2]], "region_seconds": float(match[3]),
              "line_seconds": float(match[4])} for match in pair_lines]
    shares = {match[1]: float(match[2]) for match in core_lines}
    return {"build": label, "cores": cores, "pairs": pairs, "out_of_line": out_of_line(cores, pairs),
            "shares": shares, "taken": taken(shares)}


def core_medians(cores, pairs, key):
    return {core: statistics.median(pair[key] for pair in pairs if core in pair["cores"]) for core in cores}


def out_of_line(cores, pairs):
    """The core whose pairs' empty regions take longest, by their median, where that is OUT_OF_LINE
    times the other cores' median or more; None otherwise."""
    if len(cores) < 3:
        return None
    medians = core_medians(cores, pairs, "region_seconds")
    worst = max(cores, key=medians.get)
    others = statistics.median(value for core, value in medians.items() if core != worst)
    if medians[worst] < OUT_OF_LINE * others:
        return None
    return {"core": worst, "region_seconds": medians[worst], "others_seconds": others,
            "places": ",".join(f"{{{core}}}" for core in cores if core != worst)}


def taken(shares):
    """The cores of whose window a thread pinned there ran less than TAKEN_BELOW, with their shares
    and the --places that leaves them out (None where none is left); None where there are none."""
    cores = [{"core": core, "share": share} for core, share in shares.items() if share < TAKEN_BELOW]
    if not cores:
        return None
    left = [f"{{{core}}}" for core, share in shares.items() if share >= TAKEN_BELOW]
    return {"cores": cores, "places": ",".join(left) or None}


def share_words(share):
    """A share in per cent, rounded down, so that a taken one never reads as the limit it is under."""
    return f"{math.floor(round(1000 * share, 6)) / 10:.1f} %"


def taken_words(taken):
    """The cores taken from, and what a thread pinned to each got, as "core 2: a thread ..."."""
    cores = taken["cores"]
    one = len(cores) == 1
    places = (f"--places '{taken['places']}' leaves {'it' if one else 'them'} out" if taken["places"] else
              "no core is left")
    return (f"core{'' if one else 's'} {', '.join(entry['core'] for entry in cores)}: "
            f"{'a thread' if one else 'threads'} pinned there ran "
            f"{' and '.join(share_words(entry['share']) for entry in cores)} of the time, another process "
            f"or the host the rest; {places}")


def share_facts(matrix):
    """The summary's facts of each core's running share and the cores taken from; none in a folder
    from before they were measured."""
    if "shares" not in matrix:
        return []
    return [("Running share", f"{SHARES_HEADING}: {shares_text(matrix['shares'])}"),
            ("Taken before", taken_words(matrix["taken"]) if matrix["taken"] else
             f"none (every core gave a thread pinned there {TAKEN_BELOW * 100:g} % of the time or more)")]


def shares_text(shares):
    return ", ".join(f"{core} {share_words(share)}" for core, share in shares.items())


def lines(matrix):
    """The environment block's lines: each pair's region in microseconds and line in nanoseconds,
    the core out of line, each core's running share and the cores taken from, each named with the
    --places that leaves it out."""
    if matrix is None:
        return []
    cores, pairs = matrix["cores"], matrix["pairs"]
    cost = {frozenset(pair["cores"]): pair for pair in pairs}
    width = max(len(core) for core in cores) + 1
    found = ["Core pairs: an empty region of two threads, us / a cache line passed between them, ns"
             f" ({matrix['build']}'s core-pairs)",
             "  " + " " * width + "".join(f"{core:>10}" for core in cores)]
    for core in cores:
        cells = ["-" if other == core else "{region_seconds:.2f}/{line_seconds:.0f}".format(
                     region_seconds=cost[frozenset((core, other))]["region_seconds"] * 1e6,
                     line_seconds=cost[frozenset((core, other))]["line_seconds"] * 1e9) for other in cores]
        found.append(f"  {core:<{width}}" + "".join(f"{cell:>10}" for cell in cells))
    odd = matrix["out_of_line"]
    if odd:
        found.append(f"  Core {odd['core']} is out of line: {out_of_line_words(odd)}")
    if "shares" in matrix:
        found.append(f"  {SHARES_HEADING.capitalize()}: {shares_text(matrix['shares'])}")
    if matrix.get("taken"):
        found.append(f"  Taken from {taken_words(matrix['taken'])}")
    return found


def out_of_line_words(odd):
    return (f"its pairs' empty regions take {odd['region_seconds'] * 1e6:.2f} us, the other cores' "
            f"{odd['others_seconds'] * 1e6:.2f} us (medians); --places '{odd['places']}' leaves it out")
