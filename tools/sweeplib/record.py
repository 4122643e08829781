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
record is checked against its schema (formats.schema.json) when it is loaded.
"""
import collections.abc
import dataclasses
import json
import os
import re
from pathlib import Path

from . import formats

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
        record = formats.parse(text)
    except json.JSONDecodeError as error:
        raise RecordError(f"{path} is not JSON: {error}") from None
    if not isinstance(record, dict) or record.get("format") != FORMAT:
        found = record.get("format") if isinstance(record, dict) else None
        raise RecordError(f"{path} has format {found!r}; this tool reads format {FORMAT}: "
                          "configure the build again with this checkout's CMake files")
    problem = formats.problem(record, "record") or field_problem(record)
    if problem:
        raise RecordError(f"{path}: {problem}")
    return record


def field_problem(record):
    """What the schema can't say of a record that it takes: each program's name of its own, and its
    shared loop one of the record's table, with that loop's kind of region and count; the radius
    within the largest. One line naming the field, or None."""
    if record["radius"] > record["max_radius"]:
        return f"radius: {record['radius']} is above max_radius, {record['max_radius']}"
    for loop, facts in record["shared_loops"].items():
        if facts["regions_per_pass"] not in REGION_COUNTS:
            return (f"shared_loops.{loop}.regions_per_pass: {formats.shown(facts['regions_per_pass'])} is not "
                    f"one of the counts {', '.join(REGION_COUNTS)}")
    seen = set()
    for index, entry in enumerate(record["programs"]):
        field = f"programs[{index}] ({entry['name']})"
        loop = record["shared_loops"].get(entry["shared_loop"])
        if entry["name"] in seen:
            return f"{field}: names a program listed before it"
        if loop is None:
            return (f"{field}.shared_loop: {formats.shown(entry['shared_loop'])} is not one of "
                    f"{', '.join(record['shared_loops'])}")
        for key in ("region_kind", "regions_per_pass"):
            if entry[key] != loop[key]:
                return (f"{field}.{key}: {formats.shown(entry[key])}, where its shared loop {entry['shared_loop']} "
                        f"gives {loop[key]!r}")
        seen.add(entry["name"])
    return None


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


def table_format(record):
    """The table's format that the record's programs print (CMake's, cmake/suite.cmake)."""
    return TableFormat(record["row_start"], record["cell_start"], record["cell_decimals"])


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

def regions_per_pass(program_entry, rows, cols, radius):
    """The parallel regions that the program enters in one pass over a picture of rows x cols."""
    return REGION_COUNTS[program_entry["regions_per_pass"]](rows, cols, radius)
