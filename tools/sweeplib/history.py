"""A build's history of sweeps: each sweep in a folder of its own under BUILD/sweep/, named by its
start and picture, `latest` linking to the newest, and the earlier sweep a new one is compared
with (its baseline): the last whole one of the same build and picture."""

import os
import re
from pathlib import Path

from . import results

LATEST = "latest"
# How the folder name writes a sweep's start: sortable, and without a colon, which some file
# systems and tools refuse.
STAMP = "%Y-%m-%dT%H-%M-%S"


def picture_word(picture):
    """The picture in a folder's name: bundled, the size asked for, or the chosen file's name."""
    if picture is None:
        return "bundled"
    if re.fullmatch(r"\d+x\d+", picture):
        return picture
    return re.sub(r"[^\w.-]", "_", Path(picture).stem) or "chosen"


def reserve(root, started, picture):
    """Makes the new sweep's folder under root, named by its start and picture; a second sweep
    started in the same second on the same picture gets -2, and so on."""
    name = f"{started.strftime(STAMP)}-{picture_word(picture)}"
    results.make_output_folder(root)
    for number in range(1, 1000):
        folder = root / (name if number == 1 else f"{name}-{number}")
        try:
            folder.mkdir()
            return folder
        except FileExistsError:
            continue
        except OSError as error:
            raise results.ResultError(f"cannot make {folder} for the results: {error.strerror or error}")
    raise results.ResultError(f"cannot make a folder for the results in {root}: {name} and 998 more are taken")


def release(folder):
    """Removes a reserved folder that nothing was written into."""
    try:
        folder.rmdir()
    except OSError:
        pass  # something was written into it (a differing picture): it stays


def point_latest(root, folder):
    """Points root/latest at folder, replacing the old link in one rename."""
    link = root / LATEST
    temporary = root / f".{LATEST}-{os.getpid()}"
    try:
        temporary.unlink(missing_ok=True)
        temporary.symlink_to(folder.name)
        os.replace(temporary, link)
    except OSError as error:
        temporary.unlink(missing_ok=True)
        raise results.ResultError(f"cannot point {link} at {folder.name}: {error.strerror or error}") from None


def resolve(folder):
    """A history's newest sweep for the history's folder (one holding `latest`), else the folder;
    the folder a link names for a link (`latest` itself), so that the report names it as the sweep
    did."""
    latest = Path(folder) / LATEST
    if latest.is_symlink() and (latest / results.RESULT_NAME).is_file():
        return latest.resolve()
    return Path(folder).resolve() if Path(folder).is_symlink() else Path(folder)


def build_identity(build):
    """What makes two sweeps' builds the same build: its folder, the commit it was built from, its
    compiler, build type and flags, and the runtime settings it ran under (--setting)."""
    record = build["record"]
    return (str(build["folder"]), record["source"]["commit"], record["build_type"], record["compiler"]["id"],
            record["compiler"]["version"], record["openmp"]["flags"], record["filter_flags"],
            sorted((build.get("settings") or {}).items()))


def earlier_sweeps(root, new):
    """The folders of root's earlier sweeps, newest first, by name (their names start with the
    time)."""
    try:
        return sorted((entry for entry in root.iterdir()
                       if entry.is_dir() and not entry.is_symlink() and entry != new
                       and (entry / results.RESULT_NAME).is_file()), key=lambda entry: entry.name, reverse=True)
    except OSError:
        return []


def baseline(root, new, builds, sha256):
    """The folder of the last whole sweep in root of the same one build (build_identity) that ran
    the picture of this checksum, and its result; None when there is none. A sweep of several
    builds compares them with each other and has no baseline; an interrupted sweep, or one whose
    result can't be read, is not one."""
    if len(builds) != 1:
        return None
    identity = build_identity(builds[0])
    for folder in earlier_sweeps(root, new):
        try:
            result = results.load_result(folder)
            if (result.get("interrupted") or len(result["builds"]) != 1
                    or build_identity(result["builds"][0]) != identity
                    or all(series["picture"]["sha256"] != sha256 for series in result["series"])):
                continue
        except results.ResultError:
            continue
        return folder, result
    return None


def recorded_baseline(folder, result):
    """The baseline folder a result records, or None; and why it is not there when it is gone."""
    name = result.get("baseline")
    if not isinstance(name, str):
        return None, None
    path = (Path(folder) / name).resolve()
    if not (path / results.RESULT_NAME).is_file():
        return None, f"the baseline {path} is gone: {folder} is reported alone"
    return path, None


def comparison(folder, baseline_name=None):
    """The folders a report of one sweep folder covers, the baseline it sets the others against and
    a note: a folder that records a baseline is reported beside it, against it, as the sweep
    reported it; one whose baseline is gone is reported alone, saying so."""
    result = results.load_result(folder)
    before, note = recorded_baseline(folder, result)
    if before is None:
        return [folder], baseline_name, note
    return ([folder, before],
            baseline_name or baseline_label([folder, before], [result, results.load_result(before)]), None)


def report_folders(folders, baseline_name):
    """The folders a report of these folders covers, the baseline and a note: a history's folder
    stands for its newest sweep; one sweep folder is reported as comparison() says."""
    folders = [resolve(folder) for folder in folders]
    if len(folders) != 1:
        return folders, baseline_name, None
    return comparison(folders[0], baseline_name)


def baseline_label(folders, loaded):
    """The label the report gives the second folder's one build."""
    from .report.content import folder_names  # the report's package imports this module
    return f"{folder_names(folders, loaded)[1]} {loaded[1]['builds'][0]['label']}"
