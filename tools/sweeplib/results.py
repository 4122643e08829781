"""A sweep's result folder: runs.csv and result.json, read and written.

Every file goes to a temporary name beside its place and is renamed into it,
so a file is either whole or absent.
"""

import csv
import io
import json
import os
import tempfile
from pathlib import Path

from . import record

RESULT_FORMAT = 1
RESULT_NAME = "result.json"
RUNS_NAME = "runs.csv"
RUN_FIELDS = ("build", "series", "program", "threads", "repetition", "seconds")


class ResultError(Exception):
    """An unusable result folder or a file that can't be written: the tool stops with this
    message."""


def write_atomically(path, text):
    """Writes text to path through a temporary file beside it, so that path is either the old file
    or the whole new one; on failure no temporary file is left."""
    path = Path(path)
    temporary = None
    try:
        with tempfile.NamedTemporaryFile("w", dir=path.parent, prefix=f".{path.name}.", delete=False,
                                         newline="") as file:
            temporary = Path(file.name)
            file.write(text)
            file.flush()
            os.fsync(file.fileno())
        os.chmod(temporary, 0o644)
        os.replace(temporary, path)
    except BaseException as error:
        if temporary is not None:
            temporary.unlink(missing_ok=True)
        if isinstance(error, OSError):
            raise ResultError(f"cannot write {path}: {error.strerror or error}") from None
        raise


def runs_csv_text(runs):
    buffer = io.StringIO()
    writer = csv.writer(buffer, lineterminator="\n")
    writer.writerow(RUN_FIELDS)
    for run in runs:
        writer.writerow([run["build"], run["series"], run["program"], run["threads"], run["repetition"],
                         f"{run['seconds']:.3f}"])
    return buffer.getvalue()


def write_result_files(output, result):
    """Writes runs.csv and result.json into output, making it when missing."""
    make_output_folder(output)
    write_atomically(output / RUNS_NAME, runs_csv_text(result["runs"]))
    write_atomically(output / RESULT_NAME, json.dumps(result, indent=1) + "\n")


def load_result(folder):
    """The result.json of folder, refused when it is not a whole sweep result of this format or its
    build records lack what the report reads."""
    path = Path(folder) / RESULT_NAME
    try:
        result = json.loads(path.read_text())
    except FileNotFoundError:
        raise ResultError(f"no {RESULT_NAME} in {folder}: not a sweep result folder")
    except OSError as error:
        raise ResultError(f"cannot read {path}: {error.strerror}")
    except (json.JSONDecodeError, UnicodeDecodeError) as error:
        raise ResultError(f"{path} is not a sweep result: {error}")
    if not isinstance(result, dict) or result.get("format") != RESULT_FORMAT:
        found = result.get("format") if isinstance(result, dict) else None
        raise ResultError(f"{path} has result format {found!r}; this report reads format {RESULT_FORMAT}")
    for build in result.get("builds", []):
        missing = record.lacking(build.get("record", {}))
        if missing:
            raise ResultError(f"{path}: the build record of {build.get('label')} lacks {', '.join(missing)} "
                              "(an older build's); sweep again with a build configured from this checkout")
    return result


def check_output_folder(output):
    """The results' folder exists or can be made, and takes files; says what is wrong when not.
    Makes nothing: the sweep checks before its first run and makes the folder when it writes."""
    existing = next(parent for parent in [output, *output.parents] if parent.exists())
    if not existing.is_dir():
        raise ResultError(f"cannot use {output} for the results: {existing} is a file")
    try:
        with tempfile.TemporaryFile(dir=existing):
            pass
    except OSError as error:
        raise ResultError(f"cannot write the results into {output}: {error.strerror or error}")


def make_output_folder(output):
    check_output_folder(output)
    try:
        output.mkdir(parents=True, exist_ok=True)
    except OSError as error:
        raise ResultError(f"cannot make {output} for the results: {error.strerror or error}")
