"""Runs the smoothing programs across thread counts, checks every run (status, standard error, the
exact output, the picture) and records the results (runs.csv, result.json), then reports them."""

import dataclasses
import datetime
import os
import sys
import tempfile
from pathlib import Path

from . import REPO, cli, compilers, history, model, record as suite_record, results, stats
from .model import core_pairs, parts
from .machine import machine_record, openmp_variables
from .report import write_report
from .report.content import Report
from .report.console import environment_lines
from .runner import (INPUT_NAME, PROGRAM_REPORTS, Plan, Repetitions, Series, Step, SweepError, Variant,
                     format_duration, make_picture, outermost_program, prepare_picture, program_problem, Runner,
                     scaled_size, Sweep, window_path)

BUNDLED_PICTURE = REPO / "data" / INPUT_NAME
PINNING = {"OMP_PROC_BIND": "close", "OMP_PLACES": "cores"}
# The larger picture's one-thread time of the outermost version, and the time the first calibration
# run aims at: long enough that three decimals measure it to a few per mille.
LARGE_PICTURE_SECONDS = 1.0
CALIBRATION_SECONDS = 0.125
CALIBRATION_RUNS = 3
# The options that result.json holds as they were given.
RECORDED_OPTIONS = ("threads", "picture", "large_picture", "programs", "max_threads", "smooth1_max_threads", "no_pin",
                    "proc_bind", "places", "max_minutes")


def per_run_settings(args):
    """What the sweep sets for every run besides the thread count, and how placement is chosen.
    The user's own OMP_PROC_BIND and OMP_PLACES win over the sweep's pinning, and a --setting of one
    over both, in each variant."""
    chosen = {"OMP_PROC_BIND": args.proc_bind, "OMP_PLACES": args.places}
    varied = {name for name, _ in args.settings}
    settings, words = {}, []
    for name, value in chosen.items():
        if name in varied:
            words.append(f"{name} as each variant's --setting gives it")
        elif value is not None:
            settings[name] = value
            words.append(f"{name}={value} (--{'proc-bind' if name == 'OMP_PROC_BIND' else 'places'})")
        elif name in os.environ:
            words.append(f"{name}={os.environ[name]} (yours)")
        elif not args.no_pin:
            settings[name] = PINNING[name]
            words.append(f"{name}={PINNING[name]} (the sweep's default)")
    if args.no_pin and not words:
        words.append("none: --no-pin leaves placement to the runtime")
    return settings, "; ".join(words)


def load_builds(args):
    """The builds, the compilers' made first, each with its record and window path."""
    if args.compilers:
        compilers.make_builds(args.compilers, lambda record: compilers.targets(record, args.programs))
    builds = [dataclasses.replace(build, record=suite_record.load(build.folder)) for build in args.build]
    return [dataclasses.replace(build, window_path=window_path(build)) for build in builds]


def variants(builds, combinations):
    """Every build under every combination of settings, the builds outermost: a build against the
    others under the same settings, and each setting against the others of the same build."""
    run = [Variant.of(build, combination) for build in builds for combination in combinations]
    return [dataclasses.replace(variant, window_path=window_path(variant, variant.settings)) if variant.settings
            else variant for variant in run]


def table_programs(build, chosen, option=None):
    """The build's version programs that `chosen` names (all for None), in version order; a name of
    none of them is refused, so that a misspelt --max-threads is no cap that does nothing."""
    names = [entry["name"] for entry in suite_record.table_programs(build.record)]
    unknown = [name for name in chosen or () if name not in names]
    if unknown:
        said = f"the build {build.label} has no version program {', '.join(unknown)} (it has {', '.join(names)})"
        raise SweepError(f"{option}: {said}" if option else said)
    return [name for name in names if chosen is None or name in chosen]


def programs_run(build, programs):
    """Where the programs and tools the sweep runs of a build are run from, by name: a copied or
    moved build runs its own, whatever paths its record holds."""
    run = {name: build.program(name) for name in dict.fromkeys([*programs, outermost_program(build)])}
    run["make-picture"] = build.tool("make_picture") or build.folder / "bin" / "make-picture"
    for tool in ("window_path", "region_cost", "model_parts", "core_pairs"):
        if build.tool(tool):
            run[tool.replace("_", "-")] = build.tool(tool)
    return run


def check_builds(builds, programs):
    """Every program and tool the sweep runs exists and can be run, in every build."""
    for build in builds:
        for path in programs_run(build, programs).values():
            problem = program_problem(path)
            if problem:
                raise SweepError(f"{problem}: build the suite first "
                                 f"(cmake -S . -B {build.folder} && cmake --build {build.folder} -j)")


def calibrate_large_picture(sweep, build, bundled, bundled_seconds, scratch):
    """A size on which the outermost version takes about LARGE_PICTURE_SECONDS at one thread:
    scaled from the bundled picture's reference run, then from runs on a picture aimed at
    CALIBRATION_SECONDS, which three decimals measure closely."""
    guess = scaled_size(bundled.picture, CALIBRATION_SECONDS / max(bundled_seconds, 0.0005))
    trial = Series("calibration", make_picture(guess, scratch / "calibration" / INPUT_NAME, build), ())
    sweep.runner.add_series(0, build, trial)
    # The quickest of a few runs: other work on the machine only ever lengthens a run.
    seconds = min(sweep.run_plan(Plan([Step(build, trial.name, outermost_program(build), 1, 0,
                                            f"calibration {number}/{CALIBRATION_RUNS}")
                                       for number in range(1, CALIBRATION_RUNS + 1)])))
    return scaled_size(trial.picture, LARGE_PICTURE_SECONDS / max(seconds, 0.0005))


def region_kinds(build):
    """The kinds of empty region that stand for the build's versions' regions, each once."""
    return list(dict.fromkeys(entry["region_kind"] for entry in build.record["programs"]))


def plan_steps(args, builds, series, compared=0):
    """The warm-up, which also times an empty region of each kind at every thread count, by which
    the plan and the time left are estimated, then each thread count's round, repeated; adaptively,
    each cell at least as often as `compared` verdicts in the summary need to decide."""
    def thread_counts(program):
        cap = args.max_threads.get(program)
        return [count for count in args.threads if cap is None or count <= cap]

    warm_up = []
    for build in builds:
        warm_up += [Step(build, one.name, program, thread_counts(program)[0], 0, "warm-up")
                    for one in series for program in one.programs if thread_counts(program)]
        if build.tool("region_cost"):
            warm_up += [Step(build, kind, "region-cost", threads, 0, "warm-up")
                        for threads in args.threads for kind in region_kinds(build)]
    rounds = []
    for threads in args.threads:
        steps = []
        for build in builds:
            # A build whose programs measure their parts runs each cell a few times instrumented
            # too, right after its timed run in each round, recorded apart.
            instrumented = (False, True) if build.record["reports_parts"] else (False,)
            for one in series:
                steps += [Step(build, one.name, program, threads, 0, "", measures_parts=parts)
                          for program in one.programs if threads in thread_counts(program)
                          for parts in instrumented]
            if build.tool("region_cost"):
                steps += [Step(build, kind, "region-cost", threads, 0, "") for kind in region_kinds(build)]
        rounds.append(steps)
    cells = sum(1 for steps in rounds for step in steps
                if step.build is builds[0] and not step.times_a_region and not step.measures_parts)
    verdicts = compared * (cells + sum(len(one.programs) for one in series))  # cell by cell, and pooled
    return Plan(warm_up, rounds, Repetitions(args.repetitions, least=stats.least_runs_for(verdicts)))


def repetition_options(repetitions):
    """The options record of the repetitions: a fixed count, or auto with its stopping rule."""
    if not repetitions.adaptive:
        return {"repetitions": repetitions.count, "adaptive": None}
    return {"repetitions": cli.AUTO, "adaptive": {"least_runs": repetitions.least, "most_runs": repetitions.most,
                                                  "cell_seconds": repetitions.seconds, "noise": stats.NOISE}}


def result_record(args, machine, builds, programs, series, environment, sweep, interrupted, started, ended, place,
                  repetitions):
    """The whole record of the sweep; before the end, without the end's load and time."""
    load = dict(machine["load_average"], end=list(os.getloadavg()) if ended else None)
    compiler_of = {compiler.label: compiler.command for compiler in args.compilers}
    return {
        "format": results.RESULT_FORMAT,
        "started": started,
        "finished": datetime.datetime.now().astimezone().isoformat(timespec="seconds") if ended else None,
        "interrupted": interrupted,
        "machine": dict(machine, load_average=load),
        "environment": environment,
        "options": {**{name: getattr(args, name) for name in RECORDED_OPTIONS}, **repetition_options(repetitions),
                    "compilers": [{"label": compiler.label, "compiler": compiler.command} for compiler in args.compilers],
                    "settings": [f"{name}={value}" for name, value in args.settings]},
        # One per variant: a build under one combination of the settings.
        "builds": [{"label": build.label, "folder": str(build.folder), "record": build.record,
                    "window_path": build.window_path,
                    "ran_from": {name: str(path) for name, path in programs_run(build, programs).items()},
                    "build": build.build_label, "settings": dict(build.settings),
                    "compiler": compiler_of.get(build.build_label),
                    **({"kept": place.kept[build.label]} if build.label in place.kept else {})} for build in builds],
        "series": [{"name": one.name, "picture": one.picture.description(), "programs": list(one.programs)}
                   for one in series],
        "runs": sweep.runs,
        "part_runs": sweep.part_runs,
        "region_costs": sweep.region_costs,
        "model_parts": sweep.model_parts,
        "core_pairs": sweep.core_pairs,
        "baseline": place.record(),
    }


class Place:
    """Where the sweep's results go (--output's folder, or a new one in the first build's history,
    which keeps a sweep's programs), and the earlier sweep it is compared with, with the build that
    runs that sweep's kept programs again, or why its figures are recalled instead."""

    def __init__(self, args, started, environment):
        self.history, self.against, self.environment = args.history, args.against, environment
        self.compare = (args.history is not None and not args.no_baseline) or args.against is not None
        self.output = args.output or history.reserve(args.history, started, args.picture)
        self.baseline = self.earlier = self.recalled = None
        self.kept = {}
        self.several = False  # several builds or settings, set against the first: no baseline
        self.written = False

    def prepare(self, run, picture, programs, host):
        """Keeps the programs of a sweep of one build, and finds the sweep to compare with, whose
        build joins run when its kept programs run here."""
        self.several = len(run) > 1
        if self.several and self.against:
            raise SweepError("--against sets one build against an earlier sweep; this sweep sets several builds "
                             "or settings against the first")
        if self.several:
            return
        new = run[0]
        if self.history:
            self.kept[new.label] = history.keep_programs(self.history, self.output,
                                                         programs_run(new, programs).values())
        if not self.compare:
            return
        sha256 = picture.description()["sha256"]
        self.baseline = history.against(self.against, sha256) if self.against else history.baseline(
            self.history, self.output, {"environment": self.environment, "series": [{"picture": {"sha256": sha256}}],
                                        "builds": [{"folder": str(new.folder), "record": new.record,
                                                    "settings": dict(new.settings), "window_path": new.window_path}]})
        if self.baseline is None:
            return
        earlier, self.recalled = history.earlier_build(*self.baseline, host, [new.build_label])
        if earlier is not None:
            try:
                table_programs(earlier, programs)
                problem = next(filter(None, map(program_problem, programs_run(earlier, programs).values())), None)
                if problem:
                    raise SweepError(problem)
                earlier = dataclasses.replace(earlier, window_path=window_path(earlier, new.settings))
            except SweepError as error:
                earlier, self.recalled = None, f"its programs can't run here: {error}"
        if earlier is not None:
            self.earlier = Variant.of(earlier, new.settings)
            self.kept[self.earlier.label] = history.own_builds(self.baseline[1])[0]["kept"]
            run.append(self.earlier)

    def large_picture_size(self, host):
        """The baseline's larger picture's size, so that the larger series compares with it, when the
        baseline ran on this host (where the size was calibrated)."""
        if self.baseline is None or self.baseline[1]["machine"]["host"] != host:
            return None
        large = next((one for one in self.baseline[1]["series"] if one["name"] == "large"), None)
        return f"{large['picture']['cols']}x{large['picture']['rows']}" if large else None

    def lines(self):
        """What the environment block says of the history: the sweep it is compared with, and how."""
        if not self.compare:
            return []
        if self.several:
            return ["Baseline: none (a sweep of several builds or settings sets them against the first)"]
        if self.baseline is None:
            return [f"Baseline: none (no earlier whole sweep of this build under the same conditions on this "
                    f"picture in {self.history})"]
        chosen = ("named by --against" if self.against else
                  "the last sweep of this build under the same conditions on this picture")
        how = (f"its programs run again here as the build {self.earlier.label}, interleaved with this build's"
               if self.earlier else f"its figures recalled, since {self.recalled}: side by side, without a verdict")
        return [f"Baseline: {self.baseline[0]} ({chosen}; {how})"]

    def record(self):
        """The baseline as result.json keeps it, its folder relative to this one."""
        if self.baseline is None:
            return None
        return {"folder": os.path.relpath(self.baseline[0], self.output),
                "build": self.earlier.label if self.earlier else None, "recalled": self.recalled}

    def write(self, result):
        """The result files, the history's latest link, then the report, its verdicts in result.json."""
        results.write_result_files(self.output, result)
        self.written = True
        if self.history:
            history.point_latest(self.history, self.output)
        folders, baseline, _, said = history.comparison(self.output)
        verdicts = Report(folders, [results.load_result(folder) for folder in folders], baseline,
                          said).verdict_records()
        if verdicts:
            results.write_result_files(self.output, dict(result, verdicts=verdicts))
        write_report(folders, self.output, baseline, said)

    def abandon(self):
        """A sweep that wrote nothing leaves no folder in the history."""
        if self.history and not self.written:
            history.release(self.output)


def references(run, series):
    """The series' reference run of each build (its first variant), the first build's first: every
    build must write the same pictures."""
    firsts = list({variant.build_label: variant for variant in reversed(run)}.values())[::-1]
    return [Step(variant, series.name, outermost_program(variant), 1, 0, "reference picture") for variant in firsts]


def prepare_series(args, run, programs, sweep, scratch, place, host):
    """The series to run, each with its reference picture made by each build: the chosen picture, or
    the bundled one and a larger one (the baseline's size, when there is one) for the versions whose
    regions don't grow with the pixels."""
    build = run[0]
    main = Series("chosen" if args.picture else "bundled",
                  prepare_picture(args.picture or str(BUNDLED_PICTURE), build, scratch), tuple(programs))
    place.prepare(run, main.picture, programs, host)
    for number, one in enumerate(run):
        sweep.runner.add_series(number, one, main)
    reference_seconds = sweep.run_plan(Plan(references(run, main)))[0]
    large_programs = tuple(name for name in programs if model.grows_slower_than_pixels(
        build.record, suite_record.program(build.record, name), main.picture.rows, main.picture.cols))
    if args.picture or args.no_large_picture or not large_programs:
        return [main]
    size = (args.large_picture or place.large_picture_size(host)
            or calibrate_large_picture(sweep, build, main, reference_seconds, scratch))
    large = Series("large", make_picture(size, scratch / "large" / INPUT_NAME, build), large_programs)
    for number, one in enumerate(run):
        sweep.runner.add_series(number, one, large)
    sweep.run_plan(Plan(references(run, large)))
    return [main, large]


def check_plan(plan, guess, max_minutes):
    """Prints the rounds' runs and how long they take, estimated from the warm-up round; refuses a
    plan that may take longer than max_minutes."""
    totals = plan.estimate(guess)
    span = lambda pair, show=str: show(pair[0]) if pair[0] == pair[1] else f"{show(pair[0])} to {show(pair[1])}"  # noqa: E731
    cells = sum(1 for step in plan.cells() if not step.times_a_region and not step.measures_parts)
    instrumented, regions = totals["instrumented"][1], totals["regions"]
    print(f"Plan: {span(totals['runs'])} recorded runs of {cells} cells"
          + (f", {instrumented} instrumented runs" if instrumented else "")
          + (f" and {span(regions)} timings of empty regions" if regions[1] else "")
          + f", about {span(totals['seconds'], format_duration)} (min:s)", flush=True)
    most = totals["seconds"][1]
    if max_minutes is not None and most > 60 * max_minutes:
        raise SweepError(f"the plan may take up to {format_duration(most)} (min:s), beyond --max-minutes "
                         f"{max_minutes:g}: fewer thread counts, programs, builds or settings shorten it")


def main(argv):
    """The sweep's status; standard output, refusals and Ctrl-C are cli.run_command's."""
    args = cli.parse_sweep_args(argv)
    started = datetime.datetime.now().astimezone()
    place = None
    try:
        results.check_output_folder(args.output or args.history)
        builds = load_builds(args)
        programs = table_programs(builds[0], args.programs)
        for build in builds:
            table_programs(build, programs)
            table_programs(build, args.max_threads, "--max-threads")
        check_builds(builds, programs)
        run = variants(builds, args.combinations)
        machine = machine_record()
        settings, pinning = per_run_settings(args)
        environment = {"variables": openmp_variables(),
                       "per_run": {"OMP_NUM_THREADS": "<thread count>", **PROGRAM_REPORTS, **settings}, "pinning": pinning}
        place = Place(args, started, environment)
        with tempfile.TemporaryDirectory(prefix="sweep-") as scratch:
            scratch = Path(scratch)
            sweep = Sweep(Runner(settings, scratch, place.output))
            series = prepare_series(args, run, programs, sweep, scratch, place, machine["host"])
            sweep.model_parts = parts.measure(sweep.runner, run, series, args.threads)
            # The cores that the runs will be pinned to: none with --no-pin.
            sweep.core_pairs = None if args.no_pin else core_pairs.measure(sweep.runner, run[0], max(args.threads))
            # Each variant but the first is set against it, as the earlier sweep's build is.
            plan = plan_steps(args, run, series, len(run) - 1)
            most_runs = plan.estimate(lambda step: 0.0)["runs"][1]
            if not most_runs:
                raise SweepError("nothing to run: no chosen program runs at any of the thread counts")
            record = lambda interrupted, ended=True: result_record(  # noqa: E731
                args, machine, run, programs, series, environment, sweep, interrupted,
                started.isoformat(timespec="seconds"), ended, place, plan.repetitions)
            before = record(False, ended=False)
            block = environment_lines(before) + core_pairs.lines(before["core_pairs"]) + place.lines()
            print("\n".join(block) + "\n", flush=True)
            for warning in results.warnings(before):
                print(warning, file=sys.stderr)
            try:
                sweep.run_plan(Plan(plan.first))
                check_plan(plan, sweep.durations.guess, args.max_minutes)
                sweep.run_plan(Plan([], plan.rounds, plan.repetitions))
            except KeyboardInterrupt:
                if not sweep.runs:
                    print("sweep: interrupted before the first recorded run: nothing is recorded", file=sys.stderr)
                    return cli.EXIT_INTERRUPTED
                most = "" if plan.repetitions.count else "at most "
                print(f"sweep: interrupted after {len(sweep.runs)} of {most}{most_runs} recorded runs",
                      file=sys.stderr)
                place.write(record(True))
                return cli.EXIT_INTERRUPTED
            place.write(record(False))
    finally:
        if place:
            place.abandon()
    return 0
