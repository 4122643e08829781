"""The sweep's tools as one package: tools/sweep, tools/sweep-report and tools/sweep-cluster are
thin commands over it.

    record    the build record (suite.json), a build folder and its programs, the table's format
    results   the result folder: result.json and runs.csv, loaded and written whole
    stats     the recorded runs' times per cell and their medians
    model     the cost model: regions entered per run and each cell's expected time, with its probes
              (region-cost, model-parts: their C++ and parts.py, which runs model-parts)
    machine   the machine's facts: host, load, the processor and its topology (lscpu), OpenMP variables
    runner    running and checking one step at a time, the pictures, the progress lines
    cli       the commands' argument types, the sweep's parser, the interrupt handling
    sweep     the sweep: its plan of steps, its series, its result record (tools/sweep)
    history   a build's sweeps, a folder each, `latest`, and the earlier sweep a new one is compared with
    cluster   the sweep on Slurm nodes, one job per node, reported side by side (tools/sweep-cluster)
    report    the report of result folders: content (what it says), console, markdown, gnuplot
              (tools/sweep-report)
"""

from pathlib import Path

TOOLS = Path(__file__).resolve().parent.parent
REPO = TOOLS.parent


class Refusal(Exception):
    """What a command refuses or can't do, said in one line: the command ends with status 1."""
