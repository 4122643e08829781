"""Turns sweep result folders into the comparison tables, summary.md and the plots.

Reads each folder's result.json (written by tools/sweep) and runs nothing. One
folder is reported into itself; several are reported side by side, each named
by its host (or by its folder's name when hosts repeat), into --output.

content holds what a report says; console, markdown and gnuplot render it.
"""

import argparse
import os
import signal
import tempfile
from pathlib import Path

from .. import history
from ..results import RESULT_NAME, RUNS_NAME, ResultError, load_result, make_output_folder, write_atomically
from . import console, gnuplot, markdown
from .content import Report

REPORT_FILES = ("summary.md", "sweep.dat", "sweep.gp", "sweep.png", "sweep.svg", "builds.dat", "builds.png",
                "builds.svg")


class PlotError(ResultError):
    """gnuplot failed: the report is in place without its plots."""


def check_distinct(folders):
    seen = {}
    for folder in folders:
        resolved = Path(folder).resolve()
        if resolved in seen:
            first = seen[resolved]
            same = f" (as {first} and {folder})" if str(first) != str(folder) else ""
            raise ResultError(f"the folder {folder} is given twice{same}")
        seen[resolved] = folder


def put_in_place(staged, output):
    """Renames the staged report's files over the old ones and removes the old ones it has not (a
    plot that is not drawn this time). Ctrl-C and SIGTERM wait until all are in place, so the folder
    holds one report or the other."""
    signals = {signal.SIGINT, signal.SIGTERM}
    signal.pthread_sigmask(signal.SIG_BLOCK, signals)
    try:
        for name in REPORT_FILES:
            try:
                if (staged / name).exists():
                    os.replace(staged / name, output / name)
                else:
                    (output / name).unlink(missing_ok=True)
            except OSError as error:
                raise ResultError(f"cannot put {output / name} in place: {error.strerror or error}") from None
    finally:
        signal.pthread_sigmask(signal.SIG_UNBLOCK, signals)


def write_report(folders, output, baseline=None, said=None):
    """Prints the tables, writes summary.md and the plots into output and lists what it wrote, the
    other builds set against the first or baseline. The new report is put in place only when whole.
    said: what the report says of the history (history.comparison). Raises PlotError when gnuplot
    failed, after the report is in place."""
    check_distinct(folders)
    results = [load_result(folder) for folder in folders]
    report = Report(folders, results, baseline, said)
    console.print_tables(report)
    make_output_folder(output)
    try:  # a hidden folder for the new report, removed with whatever is left in it
        staging = tempfile.TemporaryDirectory(prefix=".sweep-report-", dir=output, ignore_cleanup_errors=True)
    except OSError as error:
        raise ResultError(f"cannot write the report into {output}: {error.strerror or error}") from None
    with staging as name:
        staged = Path(name)
        no_plot, failed = gnuplot.draw_plots(report, staged, output)
        write_atomically(staged / "summary.md", markdown.summary(report, no_plot))
        put_in_place(staged, output)
    if no_plot and not failed:
        print(f"No plots: {no_plot}.")
    written = [name for name in (RESULT_NAME, RUNS_NAME, *REPORT_FILES) if (output / name).exists()]
    print(f"\nResults in {output}: {', '.join(written)}", flush=True)
    if failed:
        raise PlotError(f"no plots: {no_plot}")


def main(argv):
    parser = argparse.ArgumentParser(prog="tools/sweep-report", description=__doc__.split("\n\n")[0])
    parser.add_argument("folders", nargs="+", type=Path, metavar="DIR", help="sweep result folders")
    parser.add_argument("--output", type=Path, metavar="DIR",
                        help="folder for summary.md and the plots (default: the one folder given; "
                             "required for several)")
    parser.add_argument("--baseline", metavar="NAME",
                        help="the build the others are set against: its label as the report names it "
                             "(\"HOST BUILD\" with several folders), or its folder's or build's name "
                             "alone when that names one (default: the first)")
    args = parser.parse_args(argv)
    if args.output is None and len(args.folders) > 1:
        parser.error("several folders need --output DIR for their common report")
    try:
        # A history's folder stands for its newest sweep, reported against its baseline.
        folders, baseline, note, said = history.report_folders(args.folders, args.baseline)
        if note:
            print(note)
        write_report(folders, args.output or folders[0], baseline, said)
    except (KeyError, TypeError, ValueError, ArithmeticError) as error:
        raise ResultError(f"a result.json holds what the report can't use: {type(error).__name__}: {error}")
    return 0
