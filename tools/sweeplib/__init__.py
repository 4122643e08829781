"""The sweep's tools as one package: tools/sweep (sweep.py), tools/sweep-report (report/) and
tools/sweep-cluster (cluster.py) are thin commands over it; each module's docstring says what it
holds."""

from pathlib import Path

TOOLS = Path(__file__).resolve().parent.parent
REPO = TOOLS.parent


class Refusal(Exception):
    """What a command refuses or can't do, said in one line: the command ends with status 1."""
