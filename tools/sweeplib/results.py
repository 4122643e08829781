"""A sweep's result folder: runs.csv and result.json, read and written, each file whole or absent."""

import csv
import io
import json
import os
import tempfile
from pathlib import Path

from . import Refusal, formats, record, settings, stats, taken

RESULT_FORMAT = formats.FORMAT  # the one the sweep writes
RESULT_NAME = "result.json"
RUNS_NAME = "runs.csv"
# A run's seconds are those the statistics reckon with (the filter's time at the clock's resolution
# where the build prints it), printed its cell as the program printed it.
RUN_FIELDS = ("build", "series", "program", "threads", "repetition", "seconds", "printed")
# runs.csv's rows are of two kinds: a run, and a cell's summary after them, whose seconds are the
# median, low and high its 95 % interval and flag why it is marked; a run leaves those empty. Then
# the share of its call that a run lost to others (its most-waiting thread's) and, where that made it
# disturbed, the cores; a summary row gives its most disturbed run's share and every disturbed core.
SUMMARY_FIELDS = ("kind", "runs", "low", "high", "flag")
TAKEN_FIELDS = ("lost", "disturbed")
RUN_KIND, SUMMARY_KIND = "run", "median"
# Then the instrumented runs, each with its parts (a column each, those of the builds' tables of
# parts), and each cell's median run of them; the timed rows leave the parts empty.
PARTS_RUN_KIND, PARTS_SUMMARY_KIND = "instrumented run", "instrumented median"
# A one-minute load average from which runs with a thread per core share them with other work.
BUSY_LOAD = 1.0


class ResultError(Refusal):
    """An unusable result folder or a file that can't be written."""


def write_atomically(path, text):
    """Writes text to path through a temporary file beside it, renamed into place: path is either the
    old file or the whole new one, and no temporary file is left."""
    path = Path(path)
    temporary = path.with_name(f".{path.name}.{os.getpid()}")
    try:
        with open(temporary, "w", newline="") as file:
            file.write(text)
        os.replace(temporary, path)
    except OSError as error:
        raise ResultError(f"cannot write {path}: {error.strerror or error}") from None
    finally:
        temporary.unlink(missing_ok=True)


def warnings(result):
    """A result's warnings: the machine was busy at the start (its one-minute load average), and the
    settings that a build's runtime does not read."""
    load = result["machine"]["load_average"]["start"][0]
    busy = [f"warning: the machine is busy (load average {load:.2f} over the last minute): runs with more threads "
            "than idle processors will be slow and erratic"] if load >= BUSY_LOAD else []
    return busy + settings.warnings(result["builds"])


def runs_by_cell(runs):
    """The runs by cell: (build, series, program, threads), in the order of each cell's first run."""
    cells = {}
    for run in runs:
        cells.setdefault((run["build"], run["series"], run["program"], run["threads"]), []).append(run)
    return cells


def cell_summaries(runs):
    """Every cell's median with its 95 % interval and flag, and whether others disturbed its runs
    (sweeplib.taken.disturbance: None where they didn't), in the order of its first run."""
    summaries = []
    for (build, series, program, threads), cell_runs in runs_by_cell(runs).items():
        summary = stats.cell_summary([run["seconds"] for run in cell_runs])
        summaries.append({"build": build, "series": series, "program": program, "threads": threads,
                          **summary, "interval": list(summary["interval"]) if summary["interval"] else None,
                          "disturbed": taken.disturbance(cell_runs)})
    return summaries


def part_cells(part_runs):
    """Every cell's instrumented runs, in the order of its first: how many, the time and parts of its
    median run by time (the lower middle one), whose parts add up to its time as medians taken part
    by part would not, and whether others disturbed them."""
    cells = []
    for (build, series, program, threads), runs in runs_by_cell(part_runs).items():
        middle = sorted(runs, key=lambda run: run["seconds"])[(len(runs) - 1) // 2]
        cells.append({"build": build, "series": series, "program": program, "threads": threads, "runs": len(runs),
                      "seconds": middle["seconds"], "parts": dict(middle["parts"]),
                      "disturbed": taken.disturbance(runs)})
    return cells


def runs_csv_text(runs, part_runs=(), part_names=()):
    """Every run, then every cell's summary, then the instrumented runs and each cell's median one,
    with a column for each of the parts named (a part that a run's build lacks left empty)."""
    buffer = io.StringIO()
    writer = csv.writer(buffer, lineterminator="\n")
    writer.writerow(RUN_FIELDS + SUMMARY_FIELDS + TAKEN_FIELDS + tuple(part_names))

    def row(item, kind, seconds, runs="", low="", high="", flag="", lost=None, cores=(), parts=None):
        writer.writerow([item["build"], item["series"], item["program"], item["threads"], item.get("repetition", ""),
                         f"{seconds:.9f}", item.get("printed", ""), kind, runs, low, high, flag,
                         "" if lost is None else f"{lost:.6f}", " ".join(cores),
                         *(f"{parts[part]:.9f}" if parts and part in parts else "" for part in part_names)])

    def run_row(run, kind, parts=None):
        lost = taken.lost_share(run) if run.get("taken") is not None else None
        row(run, kind, run["seconds"], lost=lost, cores=taken.disturbed_cores(run), parts=parts)

    def disturbance(cell):
        found = cell["disturbed"]
        return {"lost": found["share"], "cores": found["cores"]} if found else {}

    for run in runs:
        run_row(run, RUN_KIND)
    for cell in cell_summaries(runs):
        low, high = (f"{bound:.9f}" for bound in cell["interval"]) if cell["interval"] else ("", "")
        row(cell, SUMMARY_KIND, cell["median"], cell["runs"], low, high, cell["flag"] or "", **disturbance(cell))
    for run in part_runs:
        run_row(run, PARTS_RUN_KIND, parts=run["parts"])
    for cell in part_cells(part_runs):
        row(cell, PARTS_SUMMARY_KIND, cell["seconds"], cell["runs"], parts=cell["parts"], **disturbance(cell))
    return buffer.getvalue()


def write_result_files(output, result):
    """Writes runs.csv and result.json, with its cells' summaries and warnings, into output."""
    make_output_folder(output)
    part_names = record.result_parts(build["record"] for build in result["builds"])
    write_atomically(output / RUNS_NAME, runs_csv_text(result["runs"], result["part_runs"], part_names))
    result = dict(result, cells=cell_summaries(result["runs"]), part_cells=part_cells(result["part_runs"]),
                  taken_from=taken.taken_from(result), warnings=warnings(result))
    write_atomically(output / RESULT_NAME, json.dumps(result, indent=1) + "\n")


def load_result(folder):
    """The result.json of folder, refused in one line naming the first field that is wrong."""
    path = Path(folder) / RESULT_NAME
    if not path.exists():
        raise ResultError(f"no {RESULT_NAME} in {folder}: not a sweep result folder")
    return formats.load(path, "result", ResultError, cross_reference_problem)


def repeated(items, key):
    """The index of the first item whose key() an earlier item had, or None."""
    seen = set()
    for index, item in enumerate(items):
        if key(item) in seen:
            return index
        seen.add(key(item))
    return None


def cross_reference_problem(result):
    """What the schema can't say of a result: the names that runs and timings give are the
    builds', series' and programs' it holds; labels, series names and a cell's repetitions don't
    repeat; a part run's parts are those of its build's table, in its order; each build's record is whole
    (record.field_problem). One line naming the field, or None."""
    programs = {build["label"]: {entry["name"] for entry in build["record"]["programs"]}
                for build in result["builds"]}
    series_programs = {series["name"]: series["programs"] for series in result["series"]}
    for name, items, key in (("builds", result["builds"], lambda build: build["label"]),
                             ("series", result["series"], lambda series: series["name"])):
        index = repeated(items, key)
        if index is not None:
            return f"{name}[{index}]: {formats.shown(key(items[index]))} is the name of an earlier one"
    for number, series in enumerate(result["series"]):
        for index, name in enumerate(series["programs"]):
            if not any(name in names for names in programs.values()):
                return f"series[{number}].programs[{index}]: {formats.shown(name)} is no program of the builds"
    for field, items in (("runs", result["runs"]), ("region_costs", result["region_costs"]),
                         ("model_parts", result["model_parts"]), ("part_runs", result["part_runs"])):
        for number, item in enumerate(items):
            if item["build"] not in programs:
                return (f"{field}[{number}].build: {formats.shown(item['build'])} is not one of the builds "
                        f"({', '.join(programs)})")
    tables = {build["label"]: record.part_names(build["record"]) for build in result["builds"]}
    for number, run in enumerate(result["part_runs"]):
        if list(run["parts"]) != tables[run["build"]]:
            return (f"part_runs[{number}].parts: {', '.join(run['parts'])}, where build {run['build']}'s table has "
                    f"{', '.join(tables[run['build']])}")
    for number, run in enumerate(result["runs"]):
        known = series_programs.get(run["series"])
        if known is None:
            return (f"runs[{number}].series: {formats.shown(run['series'])} is not one of the series "
                    f"({', '.join(series_programs)})")
        if run["program"] not in known or run["program"] not in programs[run["build"]]:
            return (f"runs[{number}].program: {formats.shown(run['program'])} is not one of the {run['series']} series' "
                    f"programs of build {run['build']} ({', '.join(known)})")
    for field, items, key in (("runs", result["runs"], lambda run: tuple(run[key] for key in RUN_FIELDS[:5])),
                              ("region_costs", result["region_costs"],
                               lambda cost: (cost["build"], cost["kind"], cost["threads"], cost["repetition"]))):
        index = repeated(items, key)
        if index is not None:
            return f"{field}[{index}].repetition: {items[index]['repetition']} is listed twice in its cell"
    for number, build in enumerate(result["builds"]):
        problem = record.field_problem(build["record"])
        if problem:
            return f"builds[{number}].record.{problem}"
    return None


def check_output_folder(output):
    """The results' folder exists or can be made, and takes files; says what is wrong when not.
    Makes nothing: the sweep checks before its first run and makes the folder when it writes."""
    existing = next(parent for parent in [output, *output.parents] if parent.exists())
    if not existing.is_dir():
        raise ResultError(f"cannot use {output} for the results: {existing} is a file")
    try:
        with tempfile.TemporaryFile(dir=existing):
            pass
    except OSError as error:
        raise ResultError(f"cannot write the results into {output}: {error.strerror or error}")


def make_output_folder(output):
    check_output_folder(output)
    try:
        output.mkdir(parents=True, exist_ok=True)
    except OSError as error:
        raise ResultError(f"cannot make {output} for the results: {error.strerror or error}")
