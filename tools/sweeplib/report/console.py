"""The report on standard output: the environment block and each block's table with its warnings."""

from .. import taken
from .content import environment


def environment_lines(result, with_core_pairs=False):
    """The environment block that the sweep prints before its runs and the summary repeats."""
    return [line for _, heading, _, facts in environment(result, with_core_pairs)
            for line in [heading, *(f"  {name + ':':<15}{value}" for name, value in facts)]]


def print_tables(report):
    """Each block's table and warnings, titled when there are several, the cores that the runs lost
    time on, and the series left out."""
    for block in report.blocks:
        if len(report.blocks) > 1:
            print(f"\n{report.title(block)}:")
        print("\n".join(report.table_lines(block)))
        for warning in report.interval_warnings(block):
            print(warning)
    for name, result in zip(report.names, report.results):
        words = taken.taken_from_words(taken.taken_from(result))
        if words:
            print(f"\nTaken from{f' ({name})' if report.several else ''}: {words}")
    if report.uncompared:
        print(f"\n{report.not_compared_line()}")
    if report.history_words:
        print(f"\nBaseline: {report.history_words}.")
    if len(report.labels) > 1 and not report.recalled:
        print(f"\nAgainst {report.baseline}:")
        print("\n".join(report.comparison_lines()))
        print(f"Verdicts: {report.family_words()}.")
