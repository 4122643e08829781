"""A sweep's result folder: runs.csv and result.json, read and written.

Every file goes to a temporary name beside its place and is renamed into it,
so a file is either whole or absent.
"""

import csv
import io
import json
import math
import os
import re
import tempfile
from pathlib import Path

from . import record, settings, stats

RESULT_FORMAT = 1
RESULT_NAME = "result.json"
RUNS_NAME = "runs.csv"
# A run's seconds are those the statistics reckon with (the filter's time at the clock's resolution
# where the build prints it), printed its cell as the program printed it.
RUN_FIELDS = ("build", "series", "program", "threads", "repetition", "seconds", "printed")
# runs.csv's rows are of two kinds: a run, and a cell's summary after them, whose seconds are the
# median, low and high its 95 % interval and flag why it is marked; a run leaves those empty.
SUMMARY_FIELDS = ("kind", "runs", "low", "high", "flag")
RUN_KIND, SUMMARY_KIND = "run", "median"
# A one-minute load average from which runs with a thread per core share them with other work.
BUSY_LOAD = 1.0
# The programs' reader takes a picture of at most this many pixels.
PIXEL_LIMIT = 2**31 - 1
# Above any team the runtime can start, and any time a run or a region can take (a year).
MOST_THREADS = 2**31 - 1
MOST_SECONDS = 3.2e7
SHA256 = re.compile(r"[0-9a-f]{64}")


class ResultError(Exception):
    """An unusable result folder or a file that can't be written: the tool stops with this
    message."""


def write_atomically(path, text):
    """Writes text to path through a temporary file beside it, so that path is either the old file
    or the whole new one; on failure no temporary file is left."""
    path = Path(path)
    temporary = None
    try:
        with tempfile.NamedTemporaryFile("w", dir=path.parent, prefix=f".{path.name}.", delete=False,
                                         newline="") as file:
            temporary = Path(file.name)
            file.write(text)
            file.flush()
            os.fsync(file.fileno())
        os.chmod(temporary, 0o644)
        os.replace(temporary, path)
    except BaseException as error:
        if temporary is not None:
            temporary.unlink(missing_ok=True)
        if isinstance(error, OSError):
            raise ResultError(f"cannot write {path}: {error.strerror or error}") from None
        raise


def busy_warning(one_minute_load):
    """The warning for a machine whose one-minute load average is this, or None when it is idle."""
    if one_minute_load < BUSY_LOAD:
        return None
    return (f"warning: the machine is busy (load average {one_minute_load:.2f} over the last minute): runs "
            "with more threads than idle processors will be slow and erratic")


def cell_summaries(runs):
    """Every cell's median with its 95 % interval and flag, in the order of its first run."""
    summaries = []
    for (build, series, program, threads), times in stats.times_by_cell(runs).items():
        summary = stats.cell_summary(times)
        summaries.append({"build": build, "series": series, "program": program, "threads": threads,
                          **summary, "interval": list(summary["interval"]) if summary["interval"] else None})
    return summaries


def with_summary(result):
    """The result with its cells' summaries and its warnings, derived from its runs, machine and
    builds' settings."""
    warning = busy_warning(result["machine"]["load_average"]["start"][0])
    return dict(result, cells=cell_summaries(result["runs"]),
                warnings=([warning] if warning else []) + settings.warnings(result["builds"]))


def runs_csv_text(runs):
    """Every run, then every cell's summary."""
    buffer = io.StringIO()
    writer = csv.writer(buffer, lineterminator="\n")
    writer.writerow(RUN_FIELDS + SUMMARY_FIELDS)
    for run in runs:
        writer.writerow([run["build"], run["series"], run["program"], run["threads"], run["repetition"],
                         f"{run['seconds']:.9f}", run.get("printed", ""), RUN_KIND, "", "", "", ""])
    for cell in cell_summaries(runs):
        low, high = cell["interval"] or ("", "")
        writer.writerow([cell["build"], cell["series"], cell["program"], cell["threads"], "",
                         f"{cell['median']:.9f}", "", SUMMARY_KIND, cell["runs"],
                         *(f"{bound:.9f}" if bound != "" else "" for bound in (low, high)), cell["flag"] or ""])
    return buffer.getvalue()


def write_result_files(output, result):
    """Writes runs.csv and result.json, with its cells' summaries and warnings, into output, making
    it when missing."""
    make_output_folder(output)
    write_atomically(output / RUNS_NAME, runs_csv_text(result["runs"]))
    write_atomically(output / RESULT_NAME, json.dumps(with_summary(result), indent=1) + "\n")


def load_result(folder):
    """The result.json of folder, refused when it is not a whole sweep result of this format or its
    build records lack what the report reads or fail the record's field checks."""
    path = Path(folder) / RESULT_NAME
    try:
        result = json.loads(path.read_text())
    except FileNotFoundError:
        raise ResultError(f"no {RESULT_NAME} in {folder}: not a sweep result folder")
    except OSError as error:
        raise ResultError(f"cannot read {path}: {error.strerror}")
    except (json.JSONDecodeError, UnicodeDecodeError) as error:
        raise ResultError(f"{path} is not a sweep result: {error}")
    if not isinstance(result, dict) or result.get("format") != RESULT_FORMAT:
        found = result.get("format") if isinstance(result, dict) else None
        raise ResultError(f"{path} has result format {found!r}; this report reads format {RESULT_FORMAT}")
    builds = result.get("builds")
    for build in builds if isinstance(builds, list) else []:
        missing = record.lacking(build.get("record", {}) if isinstance(build, dict) else {})
        if missing:
            raise ResultError(f"{path}: the build record of {build.get('label')} lacks {', '.join(missing)} "
                              "(an older build's); sweep again with a build configured from this checkout")
    check_result(result, path)
    for build in result["builds"]:
        # The record's own checks, as the sweep's on a build folder's suite.json.
        problem = record.field_problem(build["record"])
        if problem:
            raise ResultError(f"{folder}: the build record of {build['label']}: {problem}")
    return result


def shown(value):
    text = json.dumps(value)
    return text if len(text) <= 40 else text[:37] + "..."


class Fields:
    """Reads the fields of a loaded result.json, refusing the first one that is missing or holds what
    the report can't use, by its place (runs[3].seconds) and in path. holder[key] is the field; a
    list's item is read with its index as key."""

    def __init__(self, path):
        self.path = path

    def refuse(self, field, value, wanted):
        raise ResultError(f"{self.path}: {field} is {shown(value)}, not {wanted}")

    def get(self, holder, field, key, kind, wanted):
        present = (0 <= key < len(holder) if isinstance(holder, list) else
                   isinstance(holder, dict) and key in holder)
        if not present:
            raise ResultError(f"{self.path}: {field} is missing")
        value = holder[key]
        if not isinstance(value, kind) or (isinstance(value, bool) and kind is not bool):
            self.refuse(field, value, wanted)
        return value

    def whole(self, holder, field, key, least, most):
        wanted = f"a whole number from {least} to {most}"
        value = self.get(holder, field, key, int, wanted)
        if not least <= value <= most:
            self.refuse(field, value, wanted)
        return value

    def seconds(self, holder, field, key):
        wanted = f"a time in seconds from 0 to {MOST_SECONDS:g}"
        value = self.get(holder, field, key, (int, float), wanted)
        if not (math.isfinite(value) and 0 <= value <= MOST_SECONDS):
            self.refuse(field, value, wanted)
        return value

    def load(self, holder, field, key):
        wanted = "a load average: a number, 0 or more"
        value = self.get(holder, field, key, (int, float), wanted)
        if not (math.isfinite(value) and value >= 0):
            self.refuse(field, value, wanted)
        return value

    def text(self, holder, field, key):
        return self.get(holder, field, key, str, "a text")

    def list(self, holder, field, key):
        return self.get(holder, field, key, list, "a list")

    def object(self, holder, field, key):
        return self.get(holder, field, key, dict, "an object")

    def name(self, holder, field, key, known, what):
        value = self.text(holder, field, key)
        if value not in known:
            self.refuse(field, value, f"one of the {what} ({', '.join(known) or 'none'})")
        return value


def check_result(result, path):
    """Refuses a result whose fields the report reads hold nonsense: times that are negative or not
    numbers, thread counts under one, pictures the programs can't read, runs of builds, series or
    programs that the result does not name, names that repeat."""
    fields = Fields(path)
    machine = fields.object(result, "machine", "machine")
    fields.text(machine, "machine.host", "host")
    fields.whole(machine, "machine.available_processors", "available_processors", 1, MOST_THREADS)
    load = fields.object(machine, "machine.load_average", "load_average")
    for moment in ("start", "end"):
        if moment == "end" and load.get(moment) is None:
            continue
        loads = fields.list(load, f"machine.load_average.{moment}", moment)
        for number in range(len(loads)):
            fields.load(loads, f"machine.load_average.{moment}[{number}]", number)
    if machine.get("topology") is not None:
        topology = fields.object(machine, "machine.topology", "topology")
        fields.text(topology, "machine.topology.processor", "processor")
        for key in ("sockets", "numa_nodes", "cores", "processing_units"):
            fields.whole(topology, f"machine.topology.{key}", key, 0, MOST_THREADS)
        caches = fields.list(topology, "machine.topology.caches", "caches")
        for number in range(len(caches)):
            field = f"machine.topology.caches[{number}]"
            fields.text(fields.object(caches, field, number), f"{field}.name", "name")
            fields.whole(caches[number], f"{field}.size", "size", 0, 2**62)
            fields.whole(caches[number], f"{field}.count", "count", 0, MOST_THREADS)
    options = fields.object(result, "options", "options")
    threads = fields.list(options, "options.threads", "threads")
    for number in range(len(threads)):
        fields.whole(threads, f"options.threads[{number}]", number, 1, MOST_THREADS)
    if options.get("repetitions") != "auto":  # auto: each cell as many as its median needed
        fields.whole(options, "options.repetitions", "repetitions", 1, MOST_THREADS)
    if options.get("smooth1_max_threads") is not None:
        fields.whole(options, "options.smooth1_max_threads", "smooth1_max_threads", 1, MOST_THREADS)

    programs = {}  # the programs of each build's record, by label
    builds = fields.list(result, "builds", "builds")
    for number in range(len(builds)):
        build = fields.object(builds, f"builds[{number}]", number)
        label = fields.text(build, f"builds[{number}].label", "label")
        if label in programs:
            fields.refuse(f"builds[{number}].label", label, "a label of its own (it repeats)")
        build_record = build["record"]
        fields.whole(build_record, f"builds[{number}].record.passes", "passes", 1, 10**6)
        fields.whole(build_record, f"builds[{number}].record.radius", "radius", 0, 10**6)
        programs[label] = {}
        for index in range(len(build_record["programs"])):
            field = f"builds[{number}].record.programs[{index}]"
            entry = fields.object(build_record["programs"], field, index)
            programs[label][fields.text(entry, f"{field}.name", "name")] = entry
            fields.whole(entry, f"{field}.version", "version", 1, 10**6)
            fields.text(entry, f"{field}.region_kind", "region_kind")
            fields.text(entry, f"{field}.shared_loop", "shared_loop")
    known = set().union(*programs.values())

    series_programs = {}
    all_series = fields.list(result, "series", "series")
    for number in range(len(all_series)):
        field = f"series[{number}]"
        series = fields.object(all_series, field, number)
        name = fields.text(series, f"{field}.name", "name")
        if name in series_programs:
            fields.refuse(f"{field}.name", name, "a name of its own (it repeats)")
        picture = fields.object(series, f"{field}.picture", "picture")
        cols = fields.whole(picture, f"{field}.picture.cols", "cols", 1, PIXEL_LIMIT)
        rows = fields.whole(picture, f"{field}.picture.rows", "rows", 1, PIXEL_LIMIT)
        if cols * rows > PIXEL_LIMIT:
            raise ResultError(f"{path}: {field}.picture is {cols} x {rows} pixels, over the programs' limit "
                              f"of {PIXEL_LIMIT} pixels")
        fields.whole(picture, f"{field}.picture.bytes", "bytes", 0, 2**62)
        if not SHA256.fullmatch(fields.text(picture, f"{field}.picture.sha256", "sha256")):
            fields.refuse(f"{field}.picture.sha256", picture["sha256"], "a sha256 checksum in hex")
        names = fields.list(series, f"{field}.programs", "programs")
        for index in range(len(names)):
            fields.name(names, f"{field}.programs[{index}]", index, sorted(known), "builds' programs")
        series_programs[name] = names

    runs = fields.list(result, "runs", "runs")
    for number in range(len(runs)):
        field = f"runs[{number}]"
        run = fields.object(runs, field, number)
        build = fields.name(run, f"{field}.build", "build", list(programs), "builds")
        series = fields.name(run, f"{field}.series", "series", list(series_programs), "series")
        program = fields.name(run, f"{field}.program", "program", series_programs[series],
                              f"{series} series' programs")
        if program not in programs[build]:
            fields.refuse(f"{field}.program", program, f"a program of build {build}")
        fields.whole(run, f"{field}.threads", "threads", 1, MOST_THREADS)
        fields.whole(run, f"{field}.repetition", "repetition", 1, MOST_THREADS)
        fields.seconds(run, f"{field}.seconds", "seconds")
        if "printed" in run:  # a sweep before full-resolution times kept the cell alone, as seconds
            fields.text(run, f"{field}.printed", "printed")
    costs = fields.list(result, "region_costs", "region_costs")
    for number in range(len(costs)):
        field = f"region_costs[{number}]"
        cost = fields.object(costs, field, number)
        fields.name(cost, f"{field}.build", "build", list(programs), "builds")
        fields.text(cost, f"{field}.kind", "kind")
        fields.whole(cost, f"{field}.threads", "threads", 1, MOST_THREADS)
        fields.whole(cost, f"{field}.repetition", "repetition", 1, MOST_THREADS)
        fields.seconds(cost, f"{field}.seconds", "seconds")
    # The cost model's measured parts, which a sweep before them did not record.
    all_parts = result.get("model_parts") or []
    if not isinstance(all_parts, list):
        fields.refuse("model_parts", all_parts, "a list")
    for number in range(len(all_parts)):
        field = f"model_parts[{number}]"
        parts = fields.object(all_parts, field, number)
        fields.name(parts, f"{field}.build", "build", list(programs), "builds")
        cores = fields.list(parts, f"{field}.cores", "cores")
        for index in range(len(cores)):
            fields.text(fields.object(cores, f"{field}.cores[{index}]", index), f"{field}.cores[{index}].cpus", "cpus")
            fields.seconds(cores[index], f"{field}.cores[{index}].seconds", "seconds")
        # By series name; a series the result lacks is left unread.
        for name in fields.object(parts, f"{field}.series", "series"):
            serial = fields.object(parts["series"], f"{field}.series.{name}", name)
            for key in ("copy_back", "setup"):
                fields.seconds(serial, f"{field}.series.{name}.{key}", key)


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
