"""The parts of a run that the cost model (__init__.py) measures apart from the programs, by each
build's model-parts tool, under the sweep's own placement: each core's speed at the stretch
routine, once per build at the start, and the serial parts of a call on each series' picture."""

import re
import subprocess
import sys

from ..runner import SweepError, check_exit, quoted

CORE_LINE = re.compile(r"(\d+(?:,\d+)*|any) (\d+\.\d{9})")
SERIAL_OUTPUT = re.compile(r"copy_back (\d+\.\d{9})\nsetup (\d+\.\d{9})\n")


def run_tool(runner, build, team, arguments):
    where = f"model-parts {' '.join(arguments)} ({build.label})"
    result = subprocess.run([build.tool("model_parts"), *arguments], env=runner.environment(team, build),
                            capture_output=True)
    printed = result.stdout.decode(errors="replace")
    check_exit(where, result, printed)
    return where, printed


def core_speeds(runner, build, team):
    """Per core in placement order: its CPUs and the seconds of the same block of arithmetic."""
    where, printed = run_tool(runner, build, team, ["speeds"])
    lines = printed.splitlines()
    matches = [CORE_LINE.fullmatch(line) for line in lines]
    if not lines or None in matches or not printed.endswith("\n"):
        raise SweepError(f"{where} printed an unexpected output: {quoted(printed)}")
    return [{"cpus": match[1], "seconds": float(match[2])} for match in matches]


def serial_parts(runner, build, team, picture):
    """One copy-back of the picture's bytes and the setup of one call, in seconds."""
    where, printed = run_tool(runner, build, team, ["serial", str(picture.rows), str(picture.cols)])
    match = SERIAL_OUTPUT.fullmatch(printed)
    if match is None:
        raise SweepError(f"{where} printed an unexpected output: {quoted(printed)}")
    return {"copy_back": float(match[1]), "setup": float(match[2])}


def measure(runner, builds, series, team):
    """The parts of every build that has the tool, as result.json's model_parts holds them; the
    setup's kept rings are those of a team of `team` threads. One line each on standard error."""
    measured = []
    for build in builds:
        if not build.tool("model_parts"):
            continue
        cores = core_speeds(runner, build, team)
        serial = {one.name: serial_parts(runner, build, team, one.picture) for one in series}
        first = cores[0]["seconds"]
        slowest = max(core["seconds"] for core in cores) / first if first > 0 else float("nan")
        copies = ", ".join(f"{one} {1e3 * parts['copy_back']:.3f} ms" for one, parts in serial.items())
        print(f"{build.label} model parts: {len(cores)} cores, the slowest {slowest:.2f} times the first's "
              f"time; one copy-back: {copies}", file=sys.stderr)
        measured.append({"build": build.label, "cores": cores, "series": serial})
    return measured
