"""The parts of a run that the cost model (__init__.py) measures apart from the programs, by each
build's model-parts tool, under the sweep's own placement: each core's speed at the stretch
routine alone and with each team the sweep runs computing at once, once per build at the start,
and the serial parts of a call on each series' picture."""

import itertools
import re
import sys

from ..runner import SweepError, check_exit, quoted, run_child

CORE_LINE = re.compile(r"(\d+(?:,\d+)*|any) (\d+\.\d{9})")
TEAM_LINE = re.compile(r"(\d+) at once((?: \d+\.\d{9})+)")
SERIAL_OUTPUT = re.compile(r"copy_back (\d+\.\d{9})\nsetup (\d+\.\d{9})\n")


def run_tool(runner, build, team, arguments):
    where = f"model-parts {' '.join(arguments)} ({build.label})"
    result = run_child([build.tool("model_parts"), *arguments], where, env=runner.environment(team, build),
                       capture_output=True)
    printed = result.stdout.decode(errors="replace")
    check_exit(where, result, printed)
    return where, printed


def read_speeds(printed, thread_counts):
    """What model-parts speeds printed for these thread counts, as model_parts' cores and teams: per
    core its CPUs and seconds alone, then per team of two or more (a thread count, at most one thread
    a core) its cores' seconds at once, the largest left out where the runtime gives no team that
    large (whose runs then stop the sweep); None where it printed anything else."""
    lines = printed.splitlines()
    cores = list(itertools.takewhile(bool, map(CORE_LINE.fullmatch, lines)))
    teams = [TEAM_LINE.fullmatch(line) for line in lines[len(cores):]]
    if not cores or None in teams or not printed.endswith("\n"):
        return None
    teams = [{"threads": int(match[1]), "seconds": [float(word) for word in match[2].split()]} for match in teams]
    sizes = sorted({min(threads, len(cores)) for threads in thread_counts} - {1})
    if [team["threads"] for team in teams] != sizes[:len(teams)] or any(len(team["seconds"]) != team["threads"] for team in teams):
        return None
    return [{"cpus": match[1], "seconds": float(match[2])} for match in cores], teams


def serial_parts(runner, build, team, picture):
    """One copy-back of the picture's bytes and the setup of one call, in seconds."""
    where, printed = run_tool(runner, build, team, ["serial", str(picture.rows), str(picture.cols)])
    match = SERIAL_OUTPUT.fullmatch(printed)
    if match is None:
        raise SweepError(f"{where} printed an unexpected output: {quoted(printed)}")
    return {"copy_back": float(match[1]), "setup": float(match[2])}


def measure(runner, builds, series, thread_counts):
    """The parts of every build that has the tool, as result.json's model_parts holds them; the
    setup's kept rings are those of a team of the largest thread count. One line each on standard
    error."""
    measured = []
    team = max(thread_counts)
    for build in builds:
        if not build.tool("model_parts"):
            continue
        where, printed = run_tool(runner, build, team, ["speeds", *map(str, thread_counts)])
        speeds = read_speeds(printed, thread_counts)
        if speeds is None:
            raise SweepError(f"{where} printed an unexpected output: {quoted(printed)}")
        cores, teams = speeds
        serial = {one.name: serial_parts(runner, build, team, one.picture) for one in series}
        first = cores[0]["seconds"]
        slowest = lambda seconds: f"{max(seconds) / first:.2f}" if first > 0 else "nan"  # noqa: E731
        at_once = f", {teams[-1]['threads']} at once {slowest(teams[-1]['seconds'])}" if teams else ""
        copies = ", ".join(f"{one} {1e3 * parts['copy_back']:.3f} ms" for one, parts in serial.items())
        print(f"{build.label} model parts: {len(cores)} cores, the slowest alone "
              f"{slowest([core['seconds'] for core in cores])}{at_once} times the first's time alone; "
              f"one copy-back: {copies}", file=sys.stderr)
        measured.append({"build": build.label, "cores": cores, "teams": teams, "series": serial})
    return measured
