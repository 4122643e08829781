"""The build record that CMake writes into every build folder (suite.json):
the suite's programs with their versions, reports and what the sweep's cost
model knows of them, the compiler, the OpenMP runtime, the filter's flags and
the source commit; and the programs' table as they print it.

    from sweeplib import record
    build_record = record.load(build_dir)
    for program in build_record["programs"]:
        regions = build_record["passes"] * record.regions_per_pass(
            program, rows, cols, build_record["radius"])

A program's regions_per_pass names one of the counts of REGION_COUNTS, which
the build's table of shared loops (cmake/suite.cmake) gives each loop. The
record's fields are checked when it is loaded.
"""
import collections.abc
import dataclasses
import json
import os
import re
from pathlib import Path

FORMAT = 1
RECORD_NAME = "suite.json"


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
    problem = field_problem(record)
    if problem:
        raise RecordError(f"{path}: {problem}")
    return record


def _shown(value):
    """A field's value as the one-line message shows it: its first 60 characters."""
    text = repr(value)
    return text if len(text) <= 60 else text[:57] + "..."


def _whole(value, least, most=None):
    """Whether value is a whole number (not a truth value) in least..most."""
    return (isinstance(value, int) and not isinstance(value, bool) and value >= least
            and (most is None or value <= most))


def _program_problem(entry, table):
    """What is wrong with one program's entry of the record, or None."""
    if not isinstance(entry, dict):
        return f"is {_shown(entry)}, not an object"
    checks = [("name", lambda name: isinstance(name, str) and name != "", "a program's name"),
              ("version", lambda version: _whole(version, 1), "a whole number from 1"),
              ("path", lambda path: isinstance(path, str) and path != "", "a program's path"),
              ("source", lambda source: isinstance(source, str), "a source's path"),
              ("report", lambda report: isinstance(report, str), "a report's name")]
    for key, holds, what in checks:
        if key in entry and not holds(entry[key]):
            return f"{key} is {_shown(entry[key])}, not {what}"
    try:
        if "regions_per_pass" in entry:
            region_count(entry)
        if "shared_loop" in entry:
            loop_axis(entry["shared_loop"])
    except RecordError as error:
        return str(error)
    loop = table.get(entry.get("shared_loop"))
    if table and "shared_loop" in entry and loop is None:
        return f"shared_loop {_shown(entry['shared_loop'])} is not one of the build's: {', '.join(table)}"
    kinds = sorted({facts.get("region_kind") for facts in table.values()}) if table else None
    if "region_kind" in entry and not (isinstance(entry["region_kind"], str) and entry["region_kind"]
                                       and (kinds is None or entry["region_kind"] in kinds)):
        return (f"region_kind is {_shown(entry['region_kind'])}, not "
                + (f"one of {', '.join(kinds)}" if kinds else "a kind of region"))
    for key in ("region_kind", "regions_per_pass"):
        if loop and key in entry and entry[key] != loop.get(key):
            return (f"{key} is {_shown(entry[key])}, where its shared loop {entry['shared_loop']} gives "
                    f"{_shown(loop.get(key))}")
    return None


def field_problem(record):
    """The first of the record's fields that is not what the tools take, in one line naming it, or
    None. Fields the record lacks are lacking()'s to name."""
    most_radius = record.get("max_radius")
    if "max_radius" in record and not _whole(most_radius, 0):
        return f"max_radius is {_shown(most_radius)}, not a whole number from 0"
    checks = [("passes", lambda passes: _whole(passes, 1), "a whole number from 1"),
              ("radius", lambda radius: _whole(radius, 0, most_radius),
               f"a whole number from 0 to {most_radius}" if most_radius is not None else "a whole number from 0"),
              ("header", lambda header: isinstance(header, str), "a line of text"),
              ("row_start", lambda start: isinstance(start, str), "a row's start"),
              ("cell_start", lambda start: isinstance(start, str), "a cell's start"),
              ("cell_decimals", lambda decimals: _whole(decimals, 0, 9), "a whole number from 0 to 9"),
              ("reports_time", lambda reports: isinstance(reports, bool), "true or false"),
              ("shared_loops", lambda table: isinstance(table, dict)
               and all(isinstance(facts, dict) for facts in table.values()), "a table of shared loops"),
              ("programs", lambda programs: isinstance(programs, list) and programs != [], "a list of programs")]
    for key, holds, what in checks:
        if key in record and not holds(record[key]):
            return f"{key} is {_shown(record[key])}, not {what}"
    table = record.get("shared_loops", {})
    seen = set()
    for index, entry in enumerate(record.get("programs", [])):
        problem = _program_problem(entry, table)
        name = entry.get("name") if isinstance(entry, dict) else None
        if problem is None and name in seen:
            problem = "names a program listed before it"
        if problem:
            return f"programs[{index}]{f' ({name})' if isinstance(name, str) and name else ''}: {problem}"
        seen.add(name)
    return None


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


@dataclasses.dataclass(frozen=True)
class TableFormat:
    """A row of the programs' table as the programs print it: its start with the thread count, then
    one cell per version, the seconds with a fixed number of decimals."""
    row_start: str
    cell_start: str
    cell_decimals: int

    def row(self, threads):
        return f"{self.row_start}{threads}"

    def cell(self, seconds):
        return f"{self.cell_start}{seconds:.{self.cell_decimals}f}"

    def cell_pattern(self):
        """A cell as a regular expression, its seconds in the group "seconds"."""
        decimals = rf"\.\d{{{self.cell_decimals}}}" if self.cell_decimals else ""  # printf's %.0f has no point
        return re.escape(self.cell_start) + rf"(?P<seconds>\d+{decimals})"


TABLE_KEYS = ("row_start", "cell_start", "cell_decimals")
# What the programs of records that don't carry their table's format printed.
EARLIER_TABLE = TableFormat("Numero de hilos: ", "\t\t", 3)


def table_format(record=None):
    """The table's format that the record's programs print (CMake's, cmake/suite.cmake)."""
    if record is None or not all(key in record for key in TABLE_KEYS):
        return EARLIER_TABLE
    return TableFormat(*(record[key] for key in TABLE_KEYS))


# The format's parts by name, for a caller without a record at hand: those of EARLIER_TABLE.
ROW_START = EARLIER_TABLE.row_start
CELL_START = EARLIER_TABLE.cell_start
CELL_DECIMALS = EARLIER_TABLE.cell_decimals


def row_start(threads, record=None):
    return table_format(record).row(threads)


def cell(seconds, record=None):
    return table_format(record).cell(seconds)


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


@dataclasses.dataclass(frozen=True)
class WindowSpans(collections.abc.Sequence):
    """The taps of each position's window along an axis of length positions, clipped at the
    picture's edges: position i's window spans min(i + radius, length - 1) - max(i - radius, 0) + 1.
    A sequence of length numbers held in closed form, so that an axis of 2 x 10^9 pixels costs no
    more than one of 10: from each edge the spans climb by one, radius + 1, radius + 2, ..., and
    between them stand those the edges don't clip, 2 x radius + 1 (or the whole axis when the
    window covers it)."""
    length: int
    radius: int

    def __len__(self):
        return self.length

    def __getitem__(self, index):
        if isinstance(index, slice):
            return [self[i] for i in range(*index.indices(self.length))]
        if index < 0:
            index += self.length
        if not 0 <= index < self.length:
            raise IndexError("window span index out of range")
        return min(index + self.radius, self.length - 1) - max(index - self.radius, 0) + 1

    def runs(self):
        """The spans as (low, high, times): each of low..high appears times times; at most two runs."""
        climbing = max(0, min(self.length - 1 - self.radius, self.radius))  # the climb from one edge
        middle = min(self.length, 2 * self.radius + 1)
        runs = [(self.radius + 1, self.radius + climbing, 2)] if climbing else []
        remaining = self.length - 2 * climbing
        return runs + [(middle, middle, remaining)] if remaining else runs

    def total(self):
        """The sum of the spans."""
        return sum(times * (low + high) * (high - low + 1) // 2 for low, high, times in self.runs())


def window_spans(length, radius):
    """Taps of each position's window along one axis, clipped at the picture's edges (WindowSpans)."""
    return WindowSpans(length, radius)


# The parallel regions that one pass enters on a picture of rows x cols, by the name a build record
# gives the count. A placement whose regions follow another rule adds its count here.
REGION_COUNTS = {
    "window_rows_of_each_pixel": lambda rows, cols, radius: cols * window_spans(rows, radius).total(),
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
        raise RecordError(f"a build record's work-shared loop runs along {_shown(shared_loop)}, not one of "
                          "window_rows, window_columns, output_rows, output_columns")
    return match["span"], match["axis"]


def region_count(program_entry):
    """The name of the program's count of regions per pass, one of REGION_COUNTS."""
    given = program_entry["regions_per_pass"]
    name = FORMULA_COUNTS.get(given, given) if isinstance(given, str) else None
    if name not in REGION_COUNTS:
        raise RecordError(f"regions per pass {_shown(given)} of {program_entry.get('name', 'a program')} is "
                          f"not one of the counts {', '.join(REGION_COUNTS)}")
    return name


def regions_per_pass(program_entry, rows, cols, radius):
    """The parallel regions that the program enters in one pass over a picture of rows x cols."""
    return REGION_COUNTS[region_count(program_entry)](rows, cols, radius)
