"""The time that other processes, or the host, took from a run's threads, as its program measures it
over the filter call (each thread's wait for a processor and its processor's steal time): a run that
lost more than DISTURBED of its call is disturbed, and so is a cell with such a run; the cores taken
from are named from the runs themselves."""

import re

# A run whose most-waiting thread lost more than this share of the call to others is disturbed: the
# call waits for its slowest thread at every region's end, so it lost at least that much.
DISTURBED = 0.02
TAKEN_LINE = re.compile(r"Tiempo tomado por otros:((?: cpu\d+=\d+\.\d{9})*)\n")
THREAD_TAKEN = re.compile(r" cpu(\d+)=(\d+\.\d{9})")


def split_taken(where, printed, record, error):
    """The output without its line of taken time, and that time per processor the threads ran on (the
    most of its threads there), in seconds; None for a build that doesn't measure it. A build that
    does and printed no such line, or two, is refused with error(message)."""
    if not record.get("reports_taken"):
        return printed, None
    lines = list(TAKEN_LINE.finditer(printed))
    if len(lines) != 1:
        raise error(f"{where} printed {'no' if not lines else 'more than one'} line of time taken by others "
                    f"(\"Tiempo tomado por otros: cpuC=S ...\" once, S in seconds with 9 decimals)")
    line = lines[0]
    taken = {}
    for cpu, seconds in THREAD_TAKEN.findall(line[1]):
        taken[cpu] = max(taken.get(cpu, 0.0), float(seconds))
    return printed[:line.start()] + printed[line.end():], taken


def lost_share(run):
    """The share of the run's call that its most-waiting thread lost; 0 where nothing was measured."""
    taken = run.get("taken")
    if not taken or run["seconds"] <= 0:
        return 0.0
    return max(taken.values()) / run["seconds"]


def disturbed_cores(run):
    """The processors on which a thread of the run lost more than DISTURBED of its call, in order."""
    taken = run.get("taken") or {}
    return sorted((cpu for cpu, seconds in taken.items() if seconds > DISTURBED * run["seconds"]), key=int)


def disturbance(runs):
    """Of a cell's runs: how many were disturbed of how many, the largest share lost and the cores,
    as result.json's cells hold it; None where none was (or nothing was measured)."""
    runs = list(runs)
    disturbed = [(run, cores) for run in runs if (cores := disturbed_cores(run))]
    if not disturbed:
        return None
    cores = sorted({cpu for _, run_cores in disturbed for cpu in run_cores}, key=int)
    return {"runs": len(disturbed), "of": len(runs), "share": max(lost_share(run) for run, _ in disturbed),
            "cores": cores}


def taken_from(result):
    """Per core on which a timed or instrumented run lost more than DISTURBED of its call, in order:
    how many runs did and the largest share lost there; empty where none did."""
    cores = {}
    for run in result["runs"] + result["part_runs"]:
        for cpu in disturbed_cores(run):
            entry = cores.setdefault(cpu, {"core": cpu, "runs": 0, "share": 0.0})
            entry["runs"] += 1
            entry["share"] = max(entry["share"], run["taken"][cpu] / run["seconds"])
    measured = sum(1 for run in result["runs"] + result["part_runs"] if run.get("taken") is not None)
    return {"measured": measured, "cores": [cores[cpu] for cpu in sorted(cores, key=int)]}


def runs_words(count):
    return f"{count} run" if count == 1 else f"{count} runs"


def percent(share):
    return f"{100 * share:.1f} %"


def cores_words(cores):
    return f"core{'' if len(cores) == 1 else 's'} {', '.join(cores)}"


def taken_from_words(found):
    """The environment's "Taken from", from the runs: each core named with its disturbed runs and the
    largest share lost there."""
    if not found["measured"]:
        return None
    if not found["cores"]:
        return (f"none: no thread of the {found['measured']} runs lost more than {percent(DISTURBED)} of its "
                "call to other processes or the host")
    return "; ".join(f"core {entry['core']}: {runs_words(entry['runs'])} lost more than {percent(DISTURBED)} of the "
                     f"call there, up to {percent(entry['share'])}" for entry in found["cores"]) + (
        f" (of {found['measured']} runs measured)")
