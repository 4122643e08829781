"""Turns sweep result folders into the comparison tables, summary.md and the plots.

Reads each folder's result.json (written by tools/sweep) and runs nothing. One
folder is reported into itself; several are reported side by side, each named
by its host (or by its folder's name when hosts repeat), into --output.

content holds what a report says; console, markdown and gnuplot render it.
"""

import argparse
import sys
from pathlib import Path

from ..record import RecordError
from ..results import RESULT_NAME, RUNS_NAME, ResultError, load_result, make_output_folder, write_atomically
from . import console, gnuplot, markdown
from .content import Report

REPORT_FILES = ("summary.md", "sweep.dat", "sweep.gp", "sweep.png", "sweep.svg")
EXIT_ERROR = 1


def write_report(folders, output):
    """Prints the tables, writes summary.md and the plots into output, lists what it wrote."""
    results = [load_result(folder) for folder in folders]
    report = Report(folders, results)
    console.print_tables(report)
    make_output_folder(output)
    for name in REPORT_FILES:
        (output / name).unlink(missing_ok=True)
    plotted = gnuplot.draw_plots(report, output)
    write_atomically(output / "summary.md", markdown.summary(report, plotted))
    written = [name for name in (RESULT_NAME, RUNS_NAME, *REPORT_FILES) if (output / name).exists()]
    print(f"\nResults in {output}: {', '.join(written)}")


def main(argv):
    parser = argparse.ArgumentParser(prog="tools/sweep-report", description=__doc__.split("\n\n")[0])
    parser.add_argument("folders", nargs="+", type=Path, metavar="DIR", help="sweep result folders")
    parser.add_argument("--output", type=Path, metavar="DIR",
                        help="folder for summary.md and the plots (default: the one folder given; "
                             "required for several)")
    args = parser.parse_args(argv)
    if args.output is None:
        if len(args.folders) > 1:
            parser.error("several folders need --output DIR for their common report")
        args.output = args.folders[0]
    try:
        write_report(args.folders, args.output)
    except (ResultError, RecordError, KeyError, TypeError) as error:
        message = error if isinstance(error, (ResultError, RecordError)) else f"a result.json lacks or spoils {error}"
        print(f"sweep-report: {message}", file=sys.stderr)
        return EXIT_ERROR
    return 0
