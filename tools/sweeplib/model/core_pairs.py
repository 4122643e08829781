"""What two threads pinned to two cores cost each other, for each pair of the cores that the sweep
pins to, measured by the first build's core-pairs probe before the runs: an empty region of two
threads and a cache line passed from one to the other. On a virtual machine the declared topology
(one socket, one L3, all cores alike) hides which cores are slow to reach, and which one is can
change within an hour."""

import re
import statistics
import subprocess
import sys

from ..runner import SweepError, check_exit, quoted

PAIR_LINE = re.compile(r"(\d+(?:,\d+)*|any) (\d+(?:,\d+)*|any) (\d+\.\d{9}) (\d+\.\d{9})")
# A core whose pairs' median region takes this many times the other cores' median is out of line.
OUT_OF_LINE = 1.5


def measure(runner, build, team):
    """The matrix as result.json's core_pairs holds it, for the first `team` cores; None where the
    build has no probe or no team has two threads."""
    tool = build.tool("core_pairs")
    if tool is None or team < 2:
        return None
    where = f"core-pairs {team} ({build.label})"
    result = subprocess.run([tool, str(team)], env=runner.environment(team, build), capture_output=True)
    printed = result.stdout.decode(errors="replace")
    if result.returncode == 1 and printed.startswith("core-pairs: "):
        # No team of two on two cores, under a thread limit say: the runs' own checks tell why.
        print(f"sweep: no core pairs measured: {printed.strip()}", file=sys.stderr)
        return None
    check_exit(where, result, printed)
    matches = [PAIR_LINE.fullmatch(line) for line in printed.splitlines()]
    if not matches or None in matches or not printed.endswith("\n"):
        raise SweepError(f"{where} printed an unexpected output: {quoted(printed)}")
    cores = list(dict.fromkeys(core for match in matches for core in match.group(1, 2)))
    pairs = [{"cores": [match[1], match[2]], "region_seconds": float(match[3]),
              "line_seconds": float(match[4])} for match in matches]
    return {"build": build.label, "cores": cores, "pairs": pairs, "out_of_line": out_of_line(cores, pairs)}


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


def lines(matrix):
    """The environment block's lines: each pair's region in microseconds and line in nanoseconds,
    and the core out of line, with the --places that leaves it out."""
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
    return found


def out_of_line_words(odd):
    return (f"its pairs' empty regions take {odd['region_seconds'] * 1e6:.2f} us, the other cores' "
            f"{odd['others_seconds'] * 1e6:.2f} us (medians); --places '{odd['places']}' leaves it out")
