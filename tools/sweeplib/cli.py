"""The command lines' shared parts: argument types, the sweep's parser (which sweep-cluster checks
the sweep's options with) and the interrupt handling of every command."""

import argparse
import dataclasses
import os
import re
import signal
import sys
from pathlib import Path

from . import REPO, Refusal, compilers, settings
from .formats import SCHEMA
from .record import Build

AUTO = "auto"
# The most threads, and the most repetitions of a cell, that result.json holds: the runtimes read
# OMP_NUM_THREADS into a C int.
MOST_THREADS = SCHEMA["$defs"]["threads"]["maximum"]
EXIT_FAILED = 1
# As the programs: standard output did not take what the command printed.
EXIT_OUTPUT_LOST = 4
EXIT_INTERRUPTED = 130


def default_thread_counts():
    """1, 2, 4, ... and the number of processors."""
    processors = len(os.sched_getaffinity(0))
    return [2 ** power for power in range(processors.bit_length()) if 2 ** power < processors] + [processors]


def parse_thread_list(text):
    try:
        counts = sorted({int(item) for item in text.split(",")})
    except ValueError:
        raise argparse.ArgumentTypeError(f"not a comma-separated list of thread counts: {text!r}")
    if counts[0] < 1:
        raise argparse.ArgumentTypeError("thread counts must be at least 1")
    if counts[-1] > MOST_THREADS:
        raise argparse.ArgumentTypeError(
            f"{counts[-1]} threads is more than an OpenMP runtime can honour: it reads OMP_NUM_THREADS "
            f"into a C int, at most {MOST_THREADS}")
    return counts


def parse_name_list(text):
    names = [name.strip() for name in text.split(",") if name.strip()]
    if not names:
        raise argparse.ArgumentTypeError(f"names no program: {text!r}")
    return names


def positive_int(text):
    try:
        value = int(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"not a whole number: {text!r}")
    if not 1 <= value <= MOST_THREADS:
        raise argparse.ArgumentTypeError(f"must be from 1 to {MOST_THREADS}: {text}")
    return value


def repetition_count(text):
    if text == AUTO:
        return None
    try:
        return positive_int(text)
    except argparse.ArgumentTypeError as error:
        raise argparse.ArgumentTypeError(f"{error}, or {AUTO}") from None


def program_cap(text):
    name, separator, count = text.partition("=")
    if not separator or not name.strip():
        raise argparse.ArgumentTypeError(f"not PROGRAM=N, such as smooth2=8: {text!r}")
    return name.strip(), positive_int(count)


def positive_minutes(text):
    try:
        value = float(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"not a number of minutes: {text!r}")
    if not value > 0 or value == float("inf"):
        raise argparse.ArgumentTypeError(f"must be a number of minutes above 0: {text}")
    return value


def picture_size(text):
    if not re.fullmatch(r"\d+x\d+", text):
        raise argparse.ArgumentTypeError(f"not a size such as 3200x2400: {text!r}")
    return text


def path_argument(text):
    for part in Path(text).parts:
        if len(os.fsencode(part)) > compilers.NAME_MAX:
            raise argparse.ArgumentTypeError(f"{part[:40]}... is longer than a file's name may be "
                                             f"({compilers.NAME_MAX} bytes)")
    return text


def parse_build(text):
    label, separator, folder = text.partition("=")
    if not separator:
        label, folder = Path(text).name, text
    if not label:
        raise argparse.ArgumentTypeError(f"{text} has an empty label: give [LABEL=]DIR")
    return Build(label, Path(path_argument(folder)).resolve())


class OneLineParser(argparse.ArgumentParser):
    """Refuses what doesn't fit in one line, as argparse's last, without the usage, which --help gives."""

    def error(self, message):
        self.exit(2, f"{self.prog}: error: {message}\n")


def sweep_parser(add_help=True):
    """The parser of tools/sweep's options, and sweep-cluster's parent without -h."""
    parser = OneLineParser(
        prog="tools/sweep", add_help=add_help,
        description="Runs the smoothing programs across thread counts, checks every run and records the results.",
        formatter_class=argparse.RawDescriptionHelpFormatter,
        epilog="""\
After one unrecorded warm-up round, each thread count runs the programs round
after round: by default each cell until its median is known within 2 % (6 to
20 runs, at most 5 s of them). Without --picture the sweep runs the bundled
picture and, for the versions whose regions grow slower than the pixels, a
larger one. Progress goes to standard error; Ctrl-C reports what was done and
exits with status 130, a failed check with status 1. Without --output each
sweep gets a folder under BUILD/sweep/ (BUILD/sweep/latest the newest) and is
compared with the last whole sweep of the same build and picture, whose kept
programs run again beside this sweep's. docs/sweep.md tells the whole story.

examples:
  tools/sweep --smooth1-max-threads 4
  tools/sweep --max-threads smooth1=4 --max-threads smooth2=8
  tools/sweep --threads 1,4,15 --repetitions 5 --programs smooth2,smooth3,smooth4
  tools/sweep --picture 960x720 --programs smooth3,smooth4 --no-pin
  tools/sweep --build build --build build-clang --smooth1-max-threads 2
  tools/sweep --compiler gcc=g++ --compiler clang=clang++ --setting OMP_WAIT_POLICY=active \\
              --setting OMP_WAIT_POLICY=passive --programs smooth2,smooth3,smooth4 --threads 1,2,4""")
    parser.add_argument("--build", action="append", type=parse_build, metavar="[LABEL=]DIR",
                        help="a CMake build folder (its suite.json names the programs); give it again "
                             "to compare builds; each series is labelled LABEL, by default the "
                             "folder's name (default: build)")
    parser.add_argument("--compiler", action="append", type=compilers.parse_compiler, default=[],
                        dest="compilers", metavar="LABEL=CXX",
                        help="configure build-LABEL afresh beside the default build folder with the C++ "
                             "compiler CXX, build it and sweep it as --build does; give it again to compare")
    parser.add_argument("--setting", action="append", type=settings.parse_setting, default=[],
                        dest="settings", metavar="NAME=VALUE",
                        help="run every build under this runtime variable, each value given (one option "
                             "per value) a variant of its own, interleaved; several names give every "
                             "combination of their values")
    parser.add_argument("--max-minutes", type=positive_minutes, metavar="N",
                        help="refuse a plan estimated to take more than N minutes (estimated after the "
                             "warm-up round)")
    default_threads = default_thread_counts()
    parser.add_argument("--threads", type=parse_thread_list, default=default_threads, metavar="LIST",
                        help="comma-separated thread counts (default: 1, 2, 4, ... and the number "
                             f"of processors: {','.join(map(str, default_threads))})")
    parser.add_argument("--repetitions", type=repetition_count, default=None, metavar="auto|N",
                        help="recorded runs per program and thread count: auto, as many as the "
                             "cell's median needs (6 to 20, at most 5 s of runs), or N each "
                             "(default: auto)")
    pictures = parser.add_mutually_exclusive_group()
    pictures.add_argument("--picture", type=path_argument, metavar="FILE|WxH",
                        help="run this one picture: a plain-text PPM file, or a size such as 640x480 "
                             "for the build's make-picture (default: data/Zelbo.ppm and a larger one)")
    pictures.add_argument("--large-picture", type=picture_size, metavar="WxH",
                        help="the larger picture's size, instead of calibrating it; the same size on "
                             "every machine makes their larger series compare")
    pictures.add_argument("--no-large-picture", action="store_true",
                        help="run the bundled picture alone")
    parser.add_argument("--output", type=lambda text: Path(path_argument(text)), metavar="DIR",
                        help="folder for the results, written there alone (default: a new folder "
                             "under sweep/ in the first build folder, named by time and picture)")
    baseline = parser.add_mutually_exclusive_group()
    baseline.add_argument("--no-baseline", action="store_true",
                        help="don't compare with the last sweep of the same build and picture")
    baseline.add_argument("--against", type=Path, metavar="FOLDER",
                        help="compare with this earlier sweep (a sweep folder, BUILD/sweep/latest, or a history) "
                             "instead of the last one of the same build and picture: its kept programs run "
                             "again, interleaved, or its figures stand beside this sweep's without a verdict")
    parser.add_argument("--programs", type=parse_name_list, metavar="LIST",
                        help="comma-separated programs to run (default: one per version)")
    parser.add_argument("--max-threads", action="append", type=program_cap, default=[], metavar="PROGRAM=N",
                        help="run PROGRAM only at thread counts up to N, for a program whose regions "
                             "get dearer with more threads; give it again for other programs")
    parser.add_argument("--smooth1-max-threads", type=positive_int, metavar="N",
                        help="the same as --max-threads smooth1=N (smooth1 enters millions of regions)")
    parser.add_argument("--no-pin", action="store_true",
                        help="leave thread placement to the runtime instead of OMP_PROC_BIND=close "
                             "and OMP_PLACES=cores")
    parser.add_argument("--proc-bind", metavar="POLICY", help="OMP_PROC_BIND for every run")
    parser.add_argument("--places", metavar="PLACES", help="OMP_PLACES for every run")
    return parser


def parse_sweep_args(argv):
    """tools/sweep's options, checked across options too; exits with argparse's usage message."""
    parser = sweep_parser()
    return check_sweep_args(parser, parser.parse_args(argv))


def check_sweep_args(parser, args):
    """args with the checks across options made, each refused with parser.error."""
    given = args.build or ([] if args.compilers else [parse_build(str(REPO / "build"))])
    # The compilers' folders go beside the default build folder: the first --build's, else build.
    default_folder = given[0].folder if given else (REPO / "build").resolve()
    args.compilers = [dataclasses.replace(compiler, folder=default_folder.with_name(f"build-{compiler.label}"))
                      for compiler in args.compilers]
    swept = {build.folder: build for build in given}
    for compiler in args.compilers:
        if compiler.folder in swept:
            parser.error(f"{compiler.option} would configure {compiler.folder}, which --build "
                         f"{swept[compiler.folder].label}={compiler.folder} sweeps: give another label")
    args.build = given + [Build(compiler.label, compiler.folder) for compiler in args.compilers]
    labels = [build.label for build in args.build]
    if len(set(labels)) != len(labels):
        parser.error(f"two builds share a label ({', '.join(labels)}): name them with LABEL=DIR")
    placement = [name for name in settings.PLACEMENT if name in dict(args.settings)]
    chosen = [option for option, given in (("--proc-bind", args.proc_bind), ("--places", args.places),
                                           ("--no-pin", args.no_pin)) if given]
    if placement and chosen:
        parser.error(f"--setting {placement[0]} and {chosen[0]} both choose the threads' placement: give one")
    places = [("--places", args.places)] if args.places else []
    places += [(f"--setting OMP_PLACES={value}", value) for name, value in args.settings if name == "OMP_PLACES"]
    for option, value in places:
        shared = settings.shared_place(value)
        if shared:
            parser.error(f"{option}: {shared}" if option.startswith("--setting") else f"{option} '{value}': {shared}")
    try:
        args.combinations = settings.combinations(args.settings)
    except ValueError as error:
        parser.error(str(error))
    caps = args.max_threads + ([("smooth1", args.smooth1_max_threads)] if args.smooth1_max_threads else [])
    args.max_threads = {}
    for name, count in caps:
        if args.max_threads.setdefault(name, count) != count:
            parser.error(f"{name} is capped twice, at {args.max_threads[name]} and {count} threads: give one")
    args.smooth1_max_threads = args.max_threads.get("smooth1")
    # Without --output the sweep makes its own folder in the first build's history of sweeps.
    args.history = args.build[0].folder / "sweep" if args.output is None else None
    if args.output is not None:
        args.output = args.output.resolve()
    if args.no_baseline and args.output is not None:
        parser.error("--output writes one folder outside the history of sweeps, with no baseline: "
                     "--no-baseline doesn't apply")
    return args


def stop_on_signals():
    """Ctrl-C and SIGTERM raise KeyboardInterrupt, so that a command ends what it started and says
    what was done; also in the background, where SIGINT comes ignored."""
    for number in (signal.SIGINT, signal.SIGTERM):
        signal.signal(number, signal.default_int_handler)


class LosableOutput:
    """Standard output that, once a write fails (a full disk, a closed pipe, none at all), takes
    nothing more and keeps why: the command goes on to write its files, and ends with status 4."""

    def __init__(self, stream):
        self.stream = stream
        self.lost = None if stream is not None else OSError(9, os.strerror(9))

    def write(self, text):
        self.attempt("write", text)
        return len(text)

    def flush(self):
        self.attempt("flush")

    def attempt(self, method, *arguments):
        if self.lost is None:
            try:
                getattr(self.stream, method)(*arguments)
            except OSError as error:
                self.lost = error

    def __getattr__(self, name):
        return getattr(self.stream, name)


def run_command(name, main, argv):
    """main(argv)'s status, with what it printed delivered: a refusal ends the command with status 1
    and its line on standard error, Ctrl-C or SIGTERM with status 130, and standard output that can't
    take what it printed with status 4 and one line on standard error, also after --help or a usage error."""
    stop_on_signals()
    output = sys.stdout = LosableOutput(sys.stdout)
    try:
        status = main(argv)
    except SystemExit as leaving:
        status = leaving.code
    except Refusal as error:
        print(f"{name}: {' '.join(str(error).splitlines())}", file=sys.stderr)
        status = EXIT_FAILED
    except KeyboardInterrupt:
        print(f"{name}: interrupted", file=sys.stderr)
        status = EXIT_INTERRUPTED
    output.flush()
    sys.stdout = output.stream
    if output.lost is None:
        return status
    # What is left in the buffer goes nowhere, so that leaving does not fail again.
    if sys.__stdout__ is not None:
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.__stdout__.fileno())
    print(f"{name}: cannot write standard output: {output.lost.strerror}", file=sys.stderr)
    return EXIT_OUTPUT_LOST
