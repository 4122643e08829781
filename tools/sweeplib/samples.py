"""The sample folders in docs/ and the README's blocks quoted from them: the sweeps that make each
folder, its report drawn again from its result.json, and each quoted block written from the folders,
in place between the README's marker lines:

    <!-- tools/make-samples: NAME -->
    ...
    <!-- tools/make-samples: end -->
"""

import argparse
import dataclasses
import re
import shutil
import tempfile
from pathlib import Path

from . import REPO, Refusal, children, history
from .record import result_parts
from .report import REPORT_FILES, markdown, write_report
from .report.content import Report
from .results import RESULT_NAME, RUNS_NAME, load_result

README = REPO / "README.md"
DOCS = REPO / "docs"
# The sweep's series: the bundled picture's and the larger one's.
BUNDLED, LARGE = "bundled", "large"
MARK = "<!-- tools/make-samples: {} -->"
END = "end"


@dataclasses.dataclass(frozen=True)
class Sample:
    name: str  # its folder's under docs/
    sweep: tuple  # the options of the sweep that makes it, as the README gives them


SAMPLES = (
    Sample("sample-sweep", ("--smooth1-max-threads", "4")),
    Sample("sample-builds", ("--compiler", "gcc=g++", "--compiler", "clang=clang++",
                             "--setting", "OMP_WAIT_POLICY=active", "--setting", "OMP_WAIT_POLICY=passive",
                             "--programs", "smooth2,smooth3,smooth4", "--threads", "1,2,4")),
)
SWEEP_SAMPLE, BUILDS_SAMPLE = (sample.name for sample in SAMPLES)
# The lines of sample-builds' verdicts that the README quotes and discusses, by build and setting,
# picture and version.
QUOTED_VERDICTS = (
    "gcc OMP_WAIT_POLICY=passive, bundled, Version2",
    "gcc OMP_WAIT_POLICY=passive, bundled, Version3",
    "gcc OMP_WAIT_POLICY=passive, large, Version4",
    "clang OMP_WAIT_POLICY=active, bundled, Version2",
    "clang OMP_WAIT_POLICY=active, bundled, Version4",
    "clang OMP_WAIT_POLICY=active, large, Version3",
)


class SampleError(Refusal):
    """A README without its marked blocks, or a sample that lacks what a block quotes."""


def report_of(sample_folder):
    """The report that sweep-report makes of the folder."""
    folders, baseline, _, said = history.report_folders([sample_folder], None)
    return Report(folders, [load_result(one) for one in folders], baseline, said)


def summary_of(sample_folder):
    """summary.md as sweep-report writes it from the folder's result.json, its plots drawn."""
    return markdown.summary(report_of(sample_folder))


def text_block(lines):
    return ["```text", *lines, "```"]


def series_table(report, series):
    """The programs' table of the series, as they print it."""
    block = next((block for block in report.blocks if block["series"]["name"] == series), None)
    if block is None:
        raise SampleError(f"the sample holds no {series} series")
    return text_block(report.table_lines(block))


def parts_table(report):
    """Each version's instrumented cells on the last picture it ran (the bundled one by its series'
    name, another by its size), each part a share of the median instrumented run's time."""
    last = {}
    for block in report.blocks:
        for row in block["rows"]:
            if row["measured"]:
                last[row["entry"]["version"]] = block
    names = result_parts([block["build"]["record"] for block in report.blocks])
    rows = []
    for version, block in sorted(last.items()):
        series, picture = block["series"]["name"], block["series"]["picture"]
        where = series if series == BUNDLED else f"{picture['cols']} x {picture['rows']}"
        for row in block["rows"]:
            measured = row["measured"]
            if row["entry"]["version"] == version and measured:
                seconds, threads = measured["seconds"], row["threads"]
                rows.append([f"Version {version}, {where}, {threads} thread{'s' if threads > 1 else ''}",
                             markdown.three_digits(seconds),
                             *(f"{100 * measured['parts'].get(part, 0) / seconds:.0f} %" for part in names)])
    return markdown.table(["Cell", "Time (s)", *(part.capitalize() for part in names)], "l" + "r" * (1 + len(names)),
                          rows)


def verdict_lines(report):
    """The quoted verdicts against the baseline, with what the verdicts hold."""
    lines = {line.split(":")[0]: line for line in report.comparison_lines()}
    missing = [key for key in QUOTED_VERDICTS if key not in lines]
    if missing:
        raise SampleError(f"the sample holds no verdict of {'; '.join(missing)}")
    return text_block([f"Against {report.baseline}:", *(lines[key] for key in QUOTED_VERDICTS),
                       f"Verdicts: {report.family_words()}."])


def quoted_blocks():
    """Each quoted block of the README by name, as the samples give it."""
    sweep, builds = report_of(DOCS / SWEEP_SAMPLE), report_of(DOCS / BUILDS_SAMPLE)
    return {f"{SWEEP_SAMPLE} {BUNDLED}": series_table(sweep, BUNDLED),
            f"{SWEEP_SAMPLE} {LARGE}": series_table(sweep, LARGE),
            f"{SWEEP_SAMPLE} parts": parts_table(sweep),
            f"{BUILDS_SAMPLE} verdicts": verdict_lines(builds)}


def with_blocks(text, blocks):
    """text with each marked block's lines replaced by its own in blocks; every block marked once,
    and no other."""
    pattern = re.compile(r"^" + re.escape(MARK).replace(r"\{\}", "([^\n]+?)") + r"\n(.*?)^" + re.escape(MARK.format(END))
                         + r"$", re.MULTILINE | re.DOTALL)
    marked = [match.group(1) for match in pattern.finditer(text)]
    unknown = [name for name in marked if name not in blocks]
    missing = [name for name in blocks if marked.count(name) != 1]
    if unknown or missing:
        raise SampleError("; ".join([*(f"no block is called {name!r}" for name in unknown),
                                     *(f"block {name!r} is marked {marked.count(name)} times, not once"
                                       for name in missing)]))
    return pattern.sub(lambda match: MARK.format(match.group(1)) + "\n" + "\n".join(blocks[match.group(1)])
                       + "\n" + MARK.format(END), text)


def write_readme():
    text = README.read_text()
    new = with_blocks(text, quoted_blocks())
    if new != text:
        README.write_text(new)
    print(f"README.md: the quoted blocks {'rewritten' if new != text else 'as they were'}")


def run(command):
    command = [str(part) for part in command]
    status = children.run(command).returncode
    if status != 0:
        raise SampleError(f"{' '.join(command)} ended with status {status}")


def sweep_into(sample):
    """Runs the sample's sweep and puts its result folder in the sample's place."""
    with tempfile.TemporaryDirectory(dir=REPO / "build") as scratch:
        output = Path(scratch) / sample.name
        run([REPO / "tools" / "sweep", *sample.sweep, "--output", output])
        target = DOCS / sample.name
        for name in (RESULT_NAME, RUNS_NAME, *REPORT_FILES):
            (target / name).unlink(missing_ok=True)
            if (output / name).exists():
                shutil.copy2(output / name, target / name)


def main(argv):
    parser = argparse.ArgumentParser(
        prog="tools/make-samples",
        description=f"Makes {' and '.join(f'docs/{sample.name}' for sample in SAMPLES)} again by the sweeps "
                    "that the README gives, on a build made as the README's main command makes it, then writes the "
                    "README's blocks quoted from them.")
    parser.add_argument("--report-only", action="store_true",
                        help="sweep nothing: draw each sample's report again from its result.json, then write "
                             "the README's blocks")
    args = parser.parse_args(argv)
    if not args.report_only:
        # The sweeps run on a build made as the README's main command makes it.
        run(["cmake", "-S", REPO, "-B", REPO / "build"])
        run(["cmake", "--build", REPO / "build", "-j"])
    for sample in SAMPLES:
        if args.report_only:
            write_report([DOCS / sample.name], DOCS / sample.name)
        else:
            sweep_into(sample)
    write_readme()
    print("The README's prose quotes figures of the samples too (times, loads, ratios): read it again.")
    return 0
