"""The build record that CMake writes into every build folder (suite.json):
the suite's programs with their versions, reports and what the sweep's cost
model knows of them, the compiler, the OpenMP runtime, the filter's flags and
the source commit; and the programs' table as they print it.

    from sweeplib import record
    build_record = record.load(build_dir)
    for program in build_record["programs"]:
        regions = build_record["passes"] * record.regions_per_pass(program, rows, cols)

A program's regions_per_pass is an arithmetic formula in rows, cols and
radius; it is evaluated here by a walk over its syntax tree that knows only
integers, + - * // %, min, max, sum, range and generator expressions, so that
a record can't run code.
"""
import ast
import dataclasses
import json
import re
import operator
import os
from pathlib import Path

FORMAT = 1
RECORD_NAME = "suite.json"
# The suite's window radius, the one every record holds today.
RADIUS = 8
# The longest range a formula may walk: far above any picture's rows or cols.
LONGEST_RANGE = 10**8


class RecordError(Exception):
    """A build record that is missing, unreadable or not of this format."""


def load(build_dir):
    """The build record of build_dir, as a dict."""
    path = Path(build_dir) / RECORD_NAME
    try:
        text = path.read_text()
    except FileNotFoundError:
        raise RecordError(f"no {RECORD_NAME} in {build_dir}: configure it with CMake "
                          f"(cmake -S . -B {build_dir})") from None
    except OSError as error:
        raise RecordError(f"can't read {path}: {error.strerror}") from None
    try:
        record = json.loads(text)
    except json.JSONDecodeError as error:
        raise RecordError(f"{path} is not JSON: {error}") from None
    if not isinstance(record, dict) or record.get("format") != FORMAT:
        found = record.get("format") if isinstance(record, dict) else None
        raise RecordError(f"{path} has format {found!r}; this tool reads format {FORMAT}: "
                          "configure the build again with this checkout's CMake files")
    return record


# What the sweep and its report read of a record and of each of its programs.
RECORD_KEYS = ("header", "passes", "radius", "programs", "compiler", "openmp", "build_type",
               "filter_flags", "window_paths", "source")
PROGRAM_KEYS = ("name", "version", "regions_per_pass", "region_kind", "shared_loop", "path")


def lacking(record):
    """The keys a record lacks of those the tools read, as words ("programs' shared_loop"); empty
    for a whole record. A record made by an older build lacks what was added since."""
    missing = [key for key in RECORD_KEYS if key not in record]
    if missing:
        return missing
    programs = record["programs"]
    if not isinstance(programs, list) or not programs:
        return ["programs"]
    return [f"programs' {key}" for key in PROGRAM_KEYS
            if any(not isinstance(entry, dict) or key not in entry for entry in programs)]


def program(record, name):
    """The record's entry for the program called name."""
    for entry in record["programs"]:
        if entry["name"] == name:
            return entry
    raise RecordError(f"the build has no program {name}")


def table_programs(record):
    """One program per version, in version order: the first the record names for it."""
    chosen = {}
    for entry in record["programs"]:
        chosen.setdefault(entry["version"], entry)
    return [chosen[version] for version in sorted(chosen)]


def version_name(entry):
    """The version's column name in the programs' table."""
    return f"Version{entry['version']}"


# A row of the programs' table: its start with the thread count, then one cell per version, the
# seconds with three decimals.
ROW_START = "Numero de hilos: "
CELL_START = "\t\t"
CELL_DECIMALS = 3


def row_start(threads):
    return f"{ROW_START}{threads}"


def cell(seconds):
    return f"{CELL_START}{seconds:.{CELL_DECIMALS}f}"


@dataclasses.dataclass(frozen=True)
class Build:
    """A build folder, the label its series carry and, once loaded, its record."""
    label: str
    folder: Path
    record: dict = dataclasses.field(default=None, compare=False, hash=False)
    window_path: str = None  # what the build's window-path prints, when it has one

    def program(self, name):
        return self.located(program(self.record, name)["path"])

    def tool(self, name):
        path = self.record.get("tools", {}).get(name)
        return self.located(path) if path else None

    def programs_run(self):
        """Where each of the record's programs and tools is run from, by name."""
        return {**{entry["name"]: str(self.program(entry["name"])) for entry in self.record["programs"]},
                **{name.replace("_", "-"): str(self.located(path))
                   for name, path in self.record.get("tools", {}).items()}}

    def recorded_folder(self):
        """The folder the record was written in: the parent of the bin/ folder that holds every
        program and tool it names (CMake puts them all there), or None when they lie elsewhere."""
        paths = [Path(entry["path"]) for entry in self.record["programs"]]
        paths += [Path(path) for path in self.record.get("tools", {}).values()]
        common = Path(os.path.commonpath(paths)) if all(path.is_absolute() for path in paths) else None
        while common is not None and common.name != "bin":
            common = common.parent if common != common.parent else None
        return common.parent if common is not None else None

    def located(self, path):
        """A path of the record, found in this folder: a build folder moved or copied keeps its
        layout, and so does a folder of links to another build, so a path under the folder the
        record was written in is taken to the same place under this one; the original's programs
        are never run in a copy's name."""
        path = Path(path)
        recorded_in = self.recorded_folder()
        if recorded_in is not None and path.is_relative_to(recorded_in):
            return self.folder / path.relative_to(recorded_in)
        return path


def window_spans(length, radius):
    """Taps of each position's window along one axis, clipped at the picture's edges."""
    return [min(i + radius, length - 1) - max(i - radius, 0) + 1 for i in range(length)]


# The parallel regions that one pass enters on a picture of rows x cols, by the name a build record
# gives the count. A placement whose regions follow another rule adds its count here.
REGION_COUNTS = {
    "window_rows_of_each_pixel": lambda rows, cols, radius: cols * sum(window_spans(rows, radius)),
    "pixels": lambda rows, cols, radius: rows * cols,
    "rows": lambda rows, cols, radius: rows,
    "one": lambda rows, cols, radius: 1,
}

# Records written before the counts had names held them as formulas in rows, cols and radius; these
# are the formulas they held, read as the counts they stand for.
FORMULA_COUNTS = {
    "cols * sum(min(y + radius, rows - 1) - max(y - radius, 0) + 1 for y in range(rows))":
        "window_rows_of_each_pixel",
    "rows * cols": "pixels",
    "rows": "rows",
    "1": "one",
}


# A work-shared loop's name: over one window's taps or the whole picture, along its rows or columns.
SHARED_LOOP = re.compile(r"(?P<span>window|output)_(?P<axis>rows|columns)")


def loop_axis(shared_loop):
    """What a work-shared loop runs along, from its name: ("window" or "output", "rows" or "columns")."""
    match = SHARED_LOOP.fullmatch(shared_loop) if isinstance(shared_loop, str) else None
    if match is None:
        raise RecordError(f"a build record's work-shared loop runs along {shared_loop!r}, not one of "
                          "window_rows, window_columns, output_rows, output_columns")
    return match["span"], match["axis"]


def region_count(program_entry):
    """The name of the program's count of regions per pass, one of REGION_COUNTS."""
    given = program_entry["regions_per_pass"]
    name = FORMULA_COUNTS.get(given, given) if isinstance(given, str) else None
    if name not in REGION_COUNTS:
        raise RecordError(f"regions per pass {given!r} of {program_entry.get('name', 'a program')} is not "
                          f"one of the counts {', '.join(REGION_COUNTS)}")
    return name


def regions_per_pass(program_entry, rows, cols, radius):
    """The parallel regions that the program enters in one pass over a picture of rows x cols."""
    return REGION_COUNTS[region_count(program_entry)](rows, cols, radius)
