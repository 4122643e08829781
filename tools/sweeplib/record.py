"""The build record that CMake writes into every build folder (suite.json), checked against its
schema (formats.schema.json) when loaded: the suite's programs, what the cost model knows of them,
the compiler, the OpenMP runtime, the filter's flags, the source state and the programs' table."""
import collections
import dataclasses
import os
import re
from pathlib import Path

from . import Refusal, formats

RECORD_NAME = "suite.json"
# A test hook, for the tools' own tests: the folder this variable names holds stand-ins for the
# probes, run in place of every build's own, so that a test's sweep takes their canned results
# instead of measuring (the tests' fixture is tests/sweeplib/probes/). Never set for a measurement.
PROBES_HOOK = "SWEEP_TEST_PROBES"
PROBES = ("region_cost", "model_parts", "core_pairs")


class RecordError(Refusal):
    """A build record that is missing, unreadable or not of this format."""


def load(build_dir):
    """The build record of build_dir, as a dict."""
    path = Path(build_dir) / RECORD_NAME
    if not path.exists():
        raise RecordError(f"no {RECORD_NAME} in {build_dir}: configure it with CMake (cmake -S . -B {build_dir})")
    return formats.load(path, "record", RecordError, field_problem)


def field_problem(record):
    """What the schema can't say of a record that it takes: each part's name and word of its own; each
    program's name of its own, and its shared loop one of the record's table, with that loop's kind
    of region and count; the radius within the largest. One line naming the field, or None."""
    if record["radius"] > record["max_radius"]:
        return f"radius: {record['radius']} is above max_radius, {record['max_radius']}"
    for field in ("name", "word"):
        index = repeated_at([part[field] for part in record["parts"]])
        if index is not None:
            return f"parts[{index}].{field}: {formats.shown(record['parts'][index][field])} is that of a part before it"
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


def repeated_at(items):
    """The index of the first item that an earlier one equals, or None."""
    seen = set()
    for index, item in enumerate(items):
        if item in seen:
            return index
        seen.add(item)
    return None


def program(record, name):
    """The record's entry for the program called name."""
    for entry in record["programs"]:
        if entry["name"] == name:
            return entry
    raise RecordError(f"the build has no program {name}")


def part_names(record):
    """The names of the parts that the build's measured calls report, in its table's order."""
    return [part["name"] for part in record["parts"]]


def result_parts(records):
    """The parts of these build records, each once, in their tables' order: a sweep's builds may come
    from checkouts of different tables."""
    return list(dict.fromkeys(name for record in records for name in part_names(record)))


def part_colours(records):
    """Each part of these records by name, its colour in the figure; the first record's where they
    differ."""
    colours = {}
    for record in records:
        for part in record["parts"]:
            colours.setdefault(part["name"], part["colour"])
    return colours


def table_programs(record):
    """One program per version, in version order: the first the record names for it."""
    chosen = {}
    for entry in record["programs"]:
        chosen.setdefault(entry["version"], entry)
    return [chosen[version] for version in sorted(chosen)]


def version_name(entry):
    """The version's column name in the programs' table."""
    return f"Version{entry['version']}"


def cell_pattern(record):
    """A cell of the table that the record's programs print (row_start and the thread count, then a
    cell per version: cell_start and the seconds with cell_decimals decimals) as a regular
    expression, its seconds in the group "seconds"."""
    decimals = rf"\.\d{{{record['cell_decimals']}}}" if record["cell_decimals"] else ""  # printf's %.0f has no point
    return re.escape(record["cell_start"]) + rf"(?P<seconds>\d+{decimals})"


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
        path = self.record["tools"].get(name)
        stand_ins = os.environ.get(PROBES_HOOK)
        if path and stand_ins and name in PROBES:
            return Path(stand_ins) / Path(path).name
        return self.located(path) if path else None

    def recorded_folder(self):
        """The folder the record was written in: the parent of the bin/ folder that holds every
        program and tool it names (CMake puts them all there), or None when they lie elsewhere."""
        paths = [Path(entry["path"]) for entry in self.record["programs"]]
        paths += [Path(path) for path in self.record["tools"].values()]
        common = Path(os.path.commonpath(paths)) if all(path.is_absolute() for path in paths) else None
        while common is not None and common.name != "bin":
            common = common.parent if common != common.parent else None
        return common.parent if common is not None else None

    def located(self, path):
        """A path of the record, found in this folder: a moved or copied build (or one of links)
        keeps its layout, so that the original's programs are never run in a copy's name."""
        path = Path(path)
        recorded_in = self.recorded_folder()
        if recorded_in is not None and path.is_relative_to(recorded_in):
            return self.folder / path.relative_to(recorded_in)
        return path


def window_spans(length, radius):
    """The taps of each position's window along an axis of length positions, clipped at its edges,
    as {taps: positions}, in closed form: from each edge the spans climb by one from radius + 1, and
    between them stand those the edges don't clip, 2 x radius + 1 (or the whole axis)."""
    climbing = max(0, min(length - 1 - radius, radius))
    spans = collections.Counter({radius + 1 + step: 2 for step in range(climbing)})
    if length > 2 * climbing:
        spans[min(length, 2 * radius + 1)] += length - 2 * climbing
    return spans


def total(lengths):
    """The sum of lengths given as {length: times}."""
    return sum(length * times for length, times in lengths.items())


# The parallel regions that one pass enters on a picture of rows x cols, by the name a build record
# gives the count (the schema's list of them). A placement whose regions follow another rule adds
# its count here and there.
REGION_COUNTS = {
    "window_rows_of_each_pixel": lambda rows, cols, radius: cols * total(window_spans(rows, radius)),
    "pixels": lambda rows, cols, radius: rows * cols,
    "rows": lambda rows, cols, radius: rows,
    "one": lambda rows, cols, radius: 1,
}

def regions_per_pass(program_entry, rows, cols, radius):
    """The parallel regions that the program enters in one pass over a picture of rows x cols."""
    return REGION_COUNTS[program_entry["regions_per_pass"]](rows, cols, radius)
