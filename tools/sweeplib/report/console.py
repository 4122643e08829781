"""The report on standard output: the environment block and each block's table with its warnings."""

from .content import build_facts, machine_facts, run_facts, variant_facts


def environment_lines(result):
    """The environment block that the sweep prints before its runs and the summary repeats."""
    width = 15
    lines = ["Environment"]
    lines += [f"  {name + ':':<{width}}{value}" for name, value in machine_facts(result["machine"])
              + run_facts(result)]
    first_of = {}
    for build in result["builds"]:
        lines.append(f"Build {build['label']}: {build['folder']}")
        # A build under several settings is described once, at its first variant.
        first = first_of.setdefault(build.get("build", build["label"]), build["label"])
        facts = variant_facts(build) + ([("Same build as", first)] if first != build["label"] else build_facts(build))
        lines += [f"  {name + ':':<{width}}{value}" for name, value in facts]
    return lines


def print_tables(report):
    """Each block's table and warnings, titled when there are several, and the series left out."""
    for block in report.blocks:
        if len(report.blocks) > 1:
            print(f"\n{report.title(block)}:")
        print("\n".join(report.table_lines(block)))
        for warning in report.short_cell_warnings(block) + report.interval_warnings(block):
            print(warning)
    if report.uncompared:
        print(f"\n{report.not_compared_line()}")
    if report.history_words:
        print(f"\nBaseline: {report.history_words}.")
    if len(report.labels) > 1 and not report.recalled:
        print(f"\nAgainst {report.baseline}:")
        print("\n".join(report.comparison_lines()))
        print(f"Verdicts: {report.family_words()}.")
