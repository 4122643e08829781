"""Running a sweep's steps: one program at a time in its build's and series' working directory,
each run checked (status, standard error, the exact output, the picture against the series'
reference), the pictures made and checked by the programs' own reader, the timing of empty
regions, and the progress lines."""

import dataclasses
import hashlib
import itertools
import math
import os
import re
import shutil
import statistics
import sys
import time
import typing
from pathlib import Path

from . import Refusal, children, stats, taken
from .record import Build, cell_pattern, part_names, table_programs
from .settings import words

INPUT_NAME = "Zelbo.ppm"
OUTPUT_NAME = "zelbo-fil.ppm"
REGION_COST_OUTPUT = re.compile(r"(\d+\.\d{9})\n")
# Set for every run: a program (and region-cost) ends its output with the team size its regions got,
# and before it the filter's time at the clock's resolution, which the statistics reckon with (a
# cell's decimals round a run of a few milliseconds by tens of per cent), and the time that others
# took from each of its threads over the call (sweeplib.taken).
PROGRAM_REPORTS = {"SMOOTHING_REPORT_TEAM": "1", "SMOOTHING_REPORT_TIME": "1", "SMOOTHING_REPORT_TAKEN": "1"}
TEAM_LINE = re.compile(r"Hilos por region: (\d+)\n\Z")
TIME_LINE = re.compile(r"Tiempo del filtro: ([^\n]*)\n")
FULL_TIME = re.compile(r"\d+\.\d{9}")
# Set for a cell's instrumented runs only, whose programs then measure their filter call's parts and
# print them after the time; they are recorded apart from the timed runs, which never measure.
PARTS_REPORT = {"SMOOTHING_REPORT_PARTS": "1"}
PARTS_LINE = re.compile(r"Partes del filtro: ([^\n]*)\n\Z")
# The parts add up to the filter's time but for the call itself, or a time slice or more where another
# process took the core just then: parts above the time, or short of it by more than this share (or,
# for the shortest calls, these seconds), are no measuring of that call.
PARTS_SUM = (0.5, 1e-3)
# An instrumented run whose parts fall that short lost its core outside the call: it runs again, up to
# this many times in all, before the sweep takes it for the program's own fault.
PARTS_TRIES = 3
# Each cell's instrumented runs: a few, their medians its parts.
PARTS_RUNS = 3


class SweepError(Refusal):
    """A failed check or an unusable setting: the sweep stops with this message."""


@dataclasses.dataclass(frozen=True)
class Picture:
    path: Path
    cols: int
    rows: int
    origin: str

    def description(self):
        with self.path.open("rb") as file:
            sha256 = hashlib.file_digest(file, "sha256").hexdigest()
        return {"cols": self.cols, "rows": self.rows, "bytes": self.path.stat().st_size, "sha256": sha256,
                "origin": self.origin}


@dataclasses.dataclass(frozen=True)
class Variant(Build):
    """A build run under runtime settings of its own (--setting), labelled by the build's label and
    the settings; without settings, the build itself under its label."""
    build_label: str = None
    settings: tuple = ()  # (name, value) pairs, set for each of its runs over the sweep's own

    @classmethod
    def of(cls, build, settings=()):
        return cls(f"{build.label} {words(settings)}" if settings else build.label, build.folder, build.record,
                   build.window_path, build.label, tuple(settings))


@dataclasses.dataclass(frozen=True)
class Series:
    name: str
    picture: Picture
    programs: tuple


@dataclasses.dataclass(frozen=True)
class Step:
    build: Build
    series: str  # the region kind for a region-cost step
    program: str
    threads: int
    repetition: int  # 0 for the unrecorded runs
    round_name: str
    measures_parts: bool = False  # an instrumented run, recorded apart

    @property
    def times_a_region(self):
        return self.program == "region-cost"


# What an error line quotes of a program's output at most: its first lines, up to a few KB.
QUOTED_LINES = 10
QUOTED_CHARACTERS = 2000


def excerpt(text, show=str):
    """The text's first lines, up to a few KB, shown by `show`, saying how much was cut."""
    kept = "".join(text.splitlines(keepends=True)[:QUOTED_LINES])[:QUOTED_CHARACTERS]
    if len(kept) == len(text):
        return show(text)
    return f"{show(kept)}... ({len(text) - len(kept)} more of {len(text)} characters cut)"


def quoted(text):
    """The text as a Python literal on one line, cut to its first lines, up to a few KB."""
    return excerpt(text, repr)


def threads_word(count):
    return f"{count} thread" if count == 1 else f"{count} threads"


def format_duration(seconds):
    minutes, seconds = divmod(int(round(seconds)), 60)
    return f"{minutes}:{seconds:02d}"


def program_problem(path):
    """What keeps path from being run as a program, or None."""
    if not path.exists():
        return f"no {path}"
    if not path.is_file():
        return f"{path} is a folder, not a program" if path.is_dir() else f"{path} is not a regular file"
    if not os.access(path, os.X_OK):
        return f"{path} can't be run: it lacks the run permission"
    return None


def run_child(command, where, **options):
    """children.run's result of command; a file that the system won't start stops the sweep in one
    line naming the run."""
    try:
        return children.run(command, **options)
    except children.Unstartable as error:
        raise SweepError(f"{where}: {error}") from None


def run_tool(command, what, settings=()):
    """A tool's standard output, run under these settings; anything amiss is an error."""
    result = run_child(command, what, capture_output=True, text=True, env={**os.environ, **dict(settings)})
    if result.returncode != 0 or result.stderr:
        said = excerpt((result.stdout + result.stderr).strip())
        raise SweepError(f"{what}: {said or f'{command[0]} exited with status {result.returncode}'}")
    return result.stdout


def check_picture_file(path, build):
    """The picture's size as the programs' own reader finds it, or the reason it refuses it."""
    checker = build.tool("make_picture")
    output = run_tool([str(checker), "--check", str(path)], "the programs would refuse the picture")
    size = re.fullmatch(r"(\d+) (\d+)\n", output)
    if size is None:
        raise SweepError(f"{checker} --check printed {output!r}, not a size")
    return int(size[1]), int(size[2])


def make_picture(size, path, build):
    cols, rows = size.split("x")
    maker = build.tool("make_picture")
    path.parent.mkdir(parents=True, exist_ok=True)
    run_tool([str(maker), cols, rows, str(path)], f"{maker} could not make a {size} picture")
    return Picture(path, *check_picture_file(path, build), f"made by make-picture {size}")


def prepare_picture(spec, build, scratch):
    if re.fullmatch(r"\d+x\d+", spec):
        return make_picture(spec, scratch / spec / INPUT_NAME, build)
    path = Path(spec).resolve()
    # The reader would wait on a FIFO for a writer that may never come, so only files are opened.
    if path.exists() and not path.is_file():
        kind = "a folder" if path.is_dir() else "a FIFO" if path.is_fifo() else "not a regular file"
        raise SweepError(f"the programs would refuse the picture: {path} is {kind}, not a picture file")
    return Picture(path, *check_picture_file(path, build), str(path))


def scaled_size(picture, factor):
    """A size of about factor times the picture's pixels, of the same shape."""
    scale = math.sqrt(factor)
    return f"{max(1, round(picture.cols * scale))}x{max(1, round(picture.rows * scale))}"


def window_path(build, settings=()):
    """The window path the build's programs take under these settings (SMOOTHING_WINDOW_PATH among them)."""
    tool = build.tool("window_path")
    if tool is None:
        return None
    return run_tool([str(tool)], f"{tool} failed", settings).strip()


class Runner:
    """Runs one program at a time in its build's and series' working directory and checks the run."""

    def __init__(self, settings, scratch, output):
        self.settings = settings
        self.output = output
        self.scratch = scratch
        self.workdirs = {}
        self.references = {}

    def add_series(self, build_number, build, series):
        workdir = self.scratch / f"build{build_number}-{series.name}"
        workdir.mkdir()
        shutil.copyfile(series.picture.path, workdir / INPUT_NAME)
        self.workdirs[build.label, series.name] = workdir

    def environment(self, threads, build=None):
        """A run's environment: the sweep's settings, then the build's own (a variant's)."""
        return {**os.environ, "OMP_NUM_THREADS": str(threads), **PROGRAM_REPORTS, **self.settings,
                **dict(getattr(build, "settings", ()))}

    def run(self, step):
        """Runs the step's program once and returns its filter's seconds, its cell as printed, for an
        instrumented run its parts (else None) and the time taken from its threads per processor
        (None where its build doesn't measure it), or for a region-cost step the median seconds of
        one region and None three times."""
        if step.times_a_region:
            return self.time_region(step), None, None, None
        for tries_left in reversed(range(PARTS_TRIES if step.measures_parts else 1)):
            try:
                return self.run_program(step)
            except DisturbedRun:
                if tries_left == 0:
                    raise

    def run_program(self, step):
        workdir = self.workdirs[step.build.label, step.series]
        picture = workdir / OUTPUT_NAME
        picture.unlink(missing_ok=True)
        where = (f"{step.program} at {threads_word(step.threads)} ({step.build.label}, "
                 f"{step.series} picture, {step.round_name})")
        environment = {**self.environment(step.threads, step.build), **(PARTS_REPORT if step.measures_parts else {})}
        result = run_child([step.build.program(step.program)], where, cwd=workdir, env=environment,
                           capture_output=True)
        printed, seconds = split_time(where, check_run(where, result, step.threads))
        printed, taken_seconds = taken.split_taken(where, printed, step.build.record, SweepError)
        printed, parts = (split_parts(where, printed, seconds, step.build.record) if step.measures_parts
                          else (printed, None))
        shape = output_shape(step.build, step.program).fullmatch(printed)
        if shape is None:
            raise SweepError(f"{where} printed an unexpected output: {quoted(printed)}")
        if "threads" in shape.groupdict() and int(shape["threads"]) != step.threads:
            raise SweepError(f"{where} ran {threads_word(int(shape['threads']))}")
        self.check_picture(picture, where, step)
        cell = shape["seconds"]
        # The cell is the same clock reading rounded; anything further off is not this program's.
        if abs(float(cell) - seconds) > 0.5 * 10.0 ** -step.build.record["cell_decimals"] + 1e-9:
            raise SweepError(f"{where} printed a cell of {cell} s but a filter time of {seconds:.9f} s")
        return seconds, cell, parts, taken_seconds

    def time_region(self, step):
        where = f"region-cost {step.series} at {threads_word(step.threads)} ({step.build.label})"
        result = run_child([step.build.tool("region_cost"), step.series], where,
                           env=self.environment(step.threads, step.build), capture_output=True)
        printed = check_run(where, result, step.threads)
        seconds = REGION_COST_OUTPUT.fullmatch(printed)
        if seconds is None:
            raise SweepError(f"{where} printed an unexpected output: {quoted(printed)}")
        return float(seconds[1])

    def check_picture(self, picture, where, step):
        try:
            written = picture.read_bytes()
        except OSError:
            raise SweepError(f"{where} wrote no {OUTPUT_NAME}")
        reference = self.references.setdefault(step.series, written)  # the series' first run
        if written != reference:
            label = re.sub(r"[^\w.-]", "_", step.build.label)
            kept = self.output / f"mismatch-{label}-{step.series}-{step.program}-{step.threads}.ppm"
            try:
                self.output.mkdir(parents=True, exist_ok=True)
                kept.write_bytes(written)
                keeping = f"kept as {kept}"
            except OSError as error:
                keeping = f"not kept: cannot write {kept}: {error.strerror}"
            raise SweepError(f"{where} wrote a picture that differs from the reference run's: "
                             f"{describe_difference(written, reference)} ({keeping})")


def check_run(where, result, threads):
    """What a run printed, less its team size, once it has passed: status 0, nothing on standard
    error and the team size asked for; a smaller team is named before what the runtime warned."""
    printed = result.stdout.decode(errors="replace")
    team = TEAM_LINE.search(printed)
    if result.returncode == 0 and team is not None and int(team[1]) != threads:
        errors = result.stderr.decode(errors="replace")
        raise SweepError(f"{where} ran its regions with {threads_word(int(team[1]))} instead of {threads}"
                         + (f"; the OpenMP runtime said on standard error {quoted(errors)}" if errors else ""))
    check_exit(where, result, printed)
    if team is None:
        raise SweepError(f"{where} printed an unexpected output, not ending with its team size "
                         f"(\"Hilos por region: N\", as programs built from this checkout do): {quoted(printed)}")
    return printed[:team.start()]


def check_exit(where, result, printed):
    """A run passes only with status 0 and nothing on standard error."""
    errors = result.stderr.decode(errors="replace")
    if result.returncode != 0:
        status = (f"was killed by signal {-result.returncode}" if result.returncode < 0
                  else f"exited with status {result.returncode}")
        raise SweepError(f"{where} {status}; it printed {quoted(printed)}"
                         + (f" and on standard error {quoted(errors)}" if errors else ""))
    if errors:
        raise SweepError(f"{where} wrote on standard error: {quoted(errors)}")


def split_time(where, printed):
    """The output without its filter time's line, and that time; refuses a missing or malformed line."""
    lines = list(TIME_LINE.finditer(printed))
    if not lines:
        raise SweepError(f"{where} printed no filter time (\"Tiempo del filtro: S\" before its team size): "
                         f"{quoted(printed)}")
    line = lines[-1]
    if len(lines) > 1 or not FULL_TIME.fullmatch(line[1]):
        raise SweepError(f"{where} printed a malformed filter time (not \"Tiempo del filtro: S\" once, S in "
                         f"seconds with 9 decimals): {quoted(printed)}")
    return printed[:line.start()] + printed[line.end():], float(line[1])


class DisturbedRun(SweepError):
    """Parts short of the filter's time: a run that lost its core outside the call."""


def split_parts(where, printed, seconds, record):
    """The output without its parts line, its last, and the parts by name: those of the build's table,
    each by its word, in the table's order; refuses a missing or malformed line, and parts that don't
    add up to the filter's time, which they lie within."""
    line = PARTS_LINE.search(printed)
    words = [part["word"] for part in record["parts"]]
    values = re.fullmatch(" ".join(rf"{re.escape(word)}=(\d+\.\d{{9}})" for word in words), line[1]) if line else None
    if values is None:
        shown = " ".join(f"{word}=S" for word in words)
        raise SweepError(f"{where} printed no parts, or spoilt ones (not \"Partes del filtro: {shown}\" before its "
                         f"team size, each in seconds with 9 decimals): {quoted(printed)}")
    parts = dict(zip(part_names(record), map(float, values.groups())))
    total = sum(parts.values())
    share, least = PARTS_SUM
    if not seconds - max(share * seconds, least) <= total <= seconds + 5e-9:
        fault = DisturbedRun if total < seconds else SweepError
        raise fault(f"{where} printed parts that add up to {total:.9f} s but a filter time of {seconds:.9f} s")
    return printed[:line.start()], parts


def output_shape(build, program):
    """The exact output of a version program: the first of the table prints the header and the
    row's start, the last ends the row."""
    names = [entry["name"] for entry in table_programs(build.record)]
    cell = cell_pattern(build.record)
    if program == names[0]:
        return re.compile(re.escape(build.record["header"]) + r"\n" + re.escape(build.record["row_start"])
                          + r"(?P<threads>\d+)" + cell)
    return re.compile(cell + (r"\n" if program == names[-1] else ""))


def pixel_at(items, first):
    return "(" + ", ".join(item.decode() for item in items[first:first + 3]) + ")"


def describe_difference(got, expected):
    """Where the picture `got` first departs from `expected` (both P3 texts)."""
    got_items, expected_items = got.split(), expected.split()
    if got_items[:4] != expected_items[:4]:
        return (f"its header reads {b' '.join(got_items[:4]).decode(errors='replace')!r} instead of "
                f"{b' '.join(expected_items[:4]).decode()!r}")
    pairs = itertools.zip_longest(got_items, expected_items)
    index = next((index for index, (a, b) in enumerate(pairs) if a != b), None)
    if index is None:
        return "its pixels are right but the spacing of its text differs"
    pixel, cols = (index - 4) // 3, int(expected_items[1])
    first = 4 + 3 * pixel
    return (f"first differing pixel at row {pixel // cols}, column {pixel % cols}: "
            f"{pixel_at(got_items, first) if first < len(got_items) else 'missing'} instead of "
            f"{pixel_at(expected_items, first)}")


@dataclasses.dataclass(frozen=True)
class Repetitions:
    """How many recorded runs a cell gets: a fixed count, or (count None) at least `least`, then
    more until its median's stricter interval (stats.STOPPING_TAIL) is within stats.NOISE, or it has
    had `most` runs or `seconds` of whole runs; cells compared with each other together, on all
    their runs, and those with a disturbed run on to the latter. Empty regions get `least`,
    instrumented runs PARTS_RUNS."""
    count: typing.Optional[int] = None
    least: int = stats.LEAST_RUNS
    most: int = 20
    seconds: float = 5.0

    @property
    def adaptive(self):
        return self.count is None

    def most_runs(self, step, seconds_each=0.0):
        """The most runs the step's cell takes, each of seconds_each when known: adaptively, no more
        than its time allows but its least."""
        if step.measures_parts:
            return PARTS_RUNS if self.adaptive else min(PARTS_RUNS, self.count)
        if not self.adaptive:
            return self.count
        if step.times_a_region:
            return self.least
        if seconds_each > 0:
            return max(self.least, min(self.most, math.ceil(self.seconds / seconds_each)))
        return self.most

    def finished(self, step, cells, disturbed=False):
        """Whether the step's cell, with the cells compared with it, runs no more: cells holds the
        recorded times and whole-run seconds in all of each. Compared cells run as many times and
        stop together, on the rule applied to all their runs as one: a rule that can't tell which
        build ran which run picks no moment where the builds happen to lie apart or close, so each
        ratio's interval keeps its level (stopping each cell on its own interval picks the runs that
        happen to lie close, and the verdicts name false differences more often than they say).
        Disturbed cells (a run of one of them, sweeplib.taken) run on until their budget is spent,
        however narrow their interval."""
        counts = [len(times) for times, _ in cells]
        if max(counts) >= self.most_runs(step):
            return True
        if not self.adaptive or step.measures_parts or min(counts) < self.least:
            return False
        pooled = [seconds for times, _ in cells for seconds in times]
        return (sum(seconds for _, seconds in cells) >= self.seconds * len(cells)
                or not disturbed and stats.cell_summary(pooled, stats.STOPPING_TAIL)["flag"] is None)

    def round_name(self, step, repetition):
        if step.measures_parts:
            return f"instrumented run {repetition}/{self.most_runs(step)}"
        if self.adaptive and not step.times_a_region:
            return f"repetition {repetition} of up to {self.most}"
        return f"repetition {repetition}/{self.most_runs(step)}"


def cell_key(step):
    return step.build.label, step.series, step.program, step.threads, step.measures_parts


def compared_key(step):
    """What the cells compared with each other share: all but the build."""
    return cell_key(step)[1:]


class Plan:
    """Steps in the order they run: `first` once each, then per thread count its round's cells
    (builds, series and programs interleaved) round after round, until `repetitions` finishes them
    by the runs record() tells it of, the builds' cells of one series, program and thread count
    together. The steps are made as they run."""

    def __init__(self, first, rounds=(), repetitions=Repetitions(0)):
        self.first = list(first)
        self.rounds = [list(steps) for steps in rounds]  # each with repetition 0
        self.repetitions = repetitions
        self.first_run = 0
        self.times, self.seconds = {}, {}  # cell key -> its recorded times, its whole runs' seconds
        self.compared = {}  # compared key -> the keys of its cells, one per build that runs it
        for step in self.cells():
            self.compared.setdefault(compared_key(step), {})[cell_key(step)] = None
        self.disturbed = set()  # the keys of cells with a disturbed run

    def record(self, step, wall_seconds, seconds, disturbed=False):
        key = cell_key(step)
        self.times.setdefault(key, []).append(seconds)
        self.seconds[key] = self.seconds.get(key, 0.0) + wall_seconds
        if disturbed:
            self.disturbed.add(key)

    def cells(self):
        return (step for steps in self.rounds for step in steps)

    def runs(self, step):
        return len(self.times.get(cell_key(step), ()))

    def finished(self, step):
        keys = self.compared.get(compared_key(step), {cell_key(step): None})
        return self.repetitions.finished(step, [(self.times.get(key, []), self.seconds.get(key, 0.0)) for key in keys],
                                         any(key in self.disturbed for key in keys))

    def runs_left(self, step, seconds_each=0.0):
        return 0 if self.finished(step) else max(0, self.repetitions.most_runs(step, seconds_each) - self.runs(step))

    def __len__(self):
        """The most steps the plan takes, fewer as cells finish early."""
        return len(self.first) + sum(self.runs(step) + self.runs_left(step) for step in self.cells())

    def seconds_left(self, guess):
        """How long the steps not yet run take at most, each taking guess(step) seconds."""
        return (sum(map(guess, self.first[self.first_run:]))
                + sum(guess(step) * self.runs_left(step, guess(step)) for step in self.cells()))

    def estimate(self, guess):
        """The rounds' recorded runs, instrumented runs, timings of empty regions and seconds, each
        as (least, most), a step taking guess(step) seconds: adaptively, from every cell's least runs
        to the most its time allows."""
        totals = {kind: [0, 0] for kind in ("runs", "instrumented", "regions", "seconds")}
        for step in self.cells():
            kind = "instrumented" if step.measures_parts else "regions" if step.times_a_region else "runs"
            most = self.repetitions.most_runs(step, guess(step))
            least = min(most, self.repetitions.least) if self.repetitions.adaptive else most
            for bound, count in enumerate((least, most)):
                totals[kind][bound] += count
                totals["seconds"][bound] += count * guess(step)
        return totals

    def walk(self):
        """Each step as it runs: a round's cells at repetition 1, then those not finished at 2, ..."""
        for step in self.first:
            self.first_run += 1
            yield step
        for steps in self.rounds:
            repetition = 0
            while due := [step for step in steps if not self.finished(step)]:
                repetition += 1
                for step in due:
                    yield dataclasses.replace(step, repetition=repetition,
                                              round_name=self.repetitions.round_name(step, repetition))


class Progress:
    """One line per run on standard error, rewritten in place on a terminal."""

    def __init__(self):
        self.total = 0
        self.done = 0
        self.started = time.monotonic()
        self.in_place = sys.stderr.isatty()
        self.pending_newline = False

    def report(self, step, wall_seconds, seconds, cell, seconds_left):
        """The line names the filter's time as printed (region-cost's: a region's) and the whole run's."""
        self.done += 1
        if step.times_a_region:
            what, printed = f"region-cost {step.series}", f"{seconds:.9f} s a region"
        else:
            what, printed = f"{step.program} ({step.series} picture)", f"cell {cell} s ({seconds:.6f} s)"
        line = (f"[{self.done}/{self.total}] {step.build.label} {what} "
                f"{threads_word(step.threads)} {step.round_name}: {printed}, whole run {wall_seconds:.3f} s | "
                f"elapsed {format_duration(time.monotonic() - self.started)}, about "
                f"{format_duration(seconds_left)} left")
        sys.stderr.write("\r" + line + "\x1b[K" if self.in_place else line + "\n")
        sys.stderr.flush()
        self.pending_newline = self.in_place

    def finish(self):
        if self.pending_newline:
            sys.stderr.write("\n")
            self.pending_newline = False


class Durations:
    """A step is guessed to take the mean of its program's whole runs so far, else of every step's."""

    def __init__(self):
        self.programs = {}

    def add(self, step, wall_seconds):
        self.programs.setdefault(cell_key(step)[:3], []).append(wall_seconds)

    def guess(self, step):
        seen = self.programs.get(cell_key(step)[:3]) or [wall for walls in self.programs.values() for wall in walls]
        return statistics.fmean(seen) if seen else 0.0


class Sweep:
    """The runs done so far, and what runs them."""

    def __init__(self, runner):
        self.runner = runner
        self.progress = Progress()
        self.durations = Durations()
        self.runs, self.region_costs, self.part_runs = [], [], []
        self.model_parts = []  # each build's, as sweeplib.model.parts measures them
        self.core_pairs = None  # the first build's, as sweeplib.model.core_pairs measures them

    def run_plan(self, plan):
        """Runs the plan's steps, records the recorded ones and returns the seconds each measured."""
        done_before, measured = self.progress.done, []
        try:
            for step in plan.walk():
                started = time.monotonic()
                seconds, printed, parts, taken_seconds = self.runner.run(step)
                wall = time.monotonic() - started
                self.durations.add(step, wall)
                if step.repetition:
                    self.record(step, seconds, printed, parts, taken_seconds)
                    plan.record(step, wall, seconds, bool(taken.disturbed_cores(
                        {"seconds": seconds, "taken": taken_seconds})))
                self.progress.total = done_before + len(plan)
                self.progress.report(step, wall, seconds, printed, plan.seconds_left(self.durations.guess))
                measured.append(seconds)
        finally:
            self.progress.finish()
        return measured

    def record(self, step, seconds, printed, parts=None, taken_seconds=None):
        """A run keeps its cell as printed and the time taken from its threads where measured; an
        instrumented run its parts, apart from the timed runs."""
        row = {"build": step.build.label, "threads": step.threads, "repetition": step.repetition,
               "seconds": seconds, **({"taken": taken_seconds} if taken_seconds is not None else {})}
        if step.measures_parts:
            self.part_runs.append({**row, "series": step.series, "program": step.program, "printed": printed,
                                   "parts": parts})
        elif step.times_a_region:
            self.region_costs.append({**row, "kind": step.series})
        else:
            self.runs.append({**row, "series": step.series, "program": step.program, "printed": printed})


def outermost_program(build):
    """The program of the outermost version, whose picture at one thread every run must match."""
    return table_programs(build.record)[-1]["name"]
