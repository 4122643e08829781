"""A build's history of sweeps: a folder per sweep under BUILD/sweep/, named by its start and
picture, `latest` linking to the newest, each keeping the programs it ran in its bin/ (read-only
copies of BUILD/sweep/programs/, one file per content); and a new sweep's baseline, the last whole
one of the same build under the same conditions on the same picture, whose programs run again beside
the new one's or, where they can't run here or no longer hold what was kept, whose figures are
recalled."""

import datetime
import fcntl
import hashlib
import itertools
import os
import re
import shutil
import sys
from pathlib import Path

from . import results
from .record import Build

LATEST = "latest"
# The programs of every sweep of the history, one file per content, named by its sha256.
STORE = "programs"
# How the folder name writes a sweep's start: sortable, and without a colon, which some file
# systems and tools refuse.
STAMP = "%Y-%m-%dT%H-%M-%S"
# The label of the earlier sweep's programs when they run again in a new sweep.
EARLIER_LABEL = "before"
# Linux's ioctl that makes a file share another's blocks until either is written (linux/fs.h).
FICLONE = 0x40049409
KEPT_MODE = 0o555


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
    # A `latest` that is no link would be refused only once every run is done.
    link = root / LATEST
    if link.exists() and not link.is_symlink():
        raise results.ResultError(f"{link} is not a link to the newest sweep: move it away (it is replaced "
                                  "by a link when this sweep is written)")
    results.make_output_folder(root)
    for number in itertools.count(1):
        folder = root / (name if number == 1 else f"{name}-{number}")
        try:
            folder.mkdir()
            return folder
        except FileExistsError:
            pass
        except OSError as error:
            raise results.ResultError(f"cannot make {folder} for the results: {error.strerror or error}")


def release(folder):
    """Removes a reserved folder that nothing was written into, with the programs it kept."""
    shutil.rmtree(folder / "bin", ignore_errors=True)
    try:
        folder.rmdir()
    except OSError:
        pass  # something was written into it (a differing picture): it stays


def sha256_of(path):
    with open(path, "rb") as file:
        return hashlib.file_digest(file, "sha256").hexdigest()


def clone(source, target):
    """target, new, as a file of its own with source's content: sharing its blocks where the file
    system can (a reflink), else a copy; never a link, so that writing one leaves the other."""
    with open(source, "rb") as reading, open(target, "xb") as writing:
        try:
            fcntl.ioctl(writing.fileno(), FICLONE, reading.fileno())
        except OSError:
            shutil.copyfileobj(reading, writing)
    target.chmod(KEPT_MODE)


def keep_programs(root, folder, paths):
    """Keeps the programs and tools at paths in folder/bin, each a read-only copy (a reflink where
    the file system takes one) of its content in root/programs, stored once under its sha256: read
    from the build first, since a rebuild may write over the build's own file, and stored again
    where the stored file no longer holds it. Returns {file name: sha256}."""
    store, kept = root / STORE, {}
    try:
        (folder / "bin").mkdir(parents=True, exist_ok=True)
        store.mkdir(exist_ok=True)
        for path in map(Path, paths):
            content = path.read_bytes()
            sha256 = hashlib.sha256(content).hexdigest()
            stored = store / sha256
            if not stored.is_file() or sha256_of(stored) != sha256:
                temporary = store / f".{sha256}-{os.getpid()}"
                temporary.unlink(missing_ok=True)
                temporary.write_bytes(content)
                temporary.chmod(KEPT_MODE)
                os.replace(temporary, stored)
            clone(stored, folder / "bin" / path.name)
            kept[path.name] = sha256
    except OSError as error:
        raise results.ResultError(f"cannot keep the programs in {folder / 'bin'}: {error.strerror or error}") from None
    return kept


def changed_program(folder, kept):
    """The first of the kept programs in folder/bin whose content is no longer the one recorded for
    it, with what it is now, or None."""
    for name, sha256 in kept.items():
        path = folder / "bin" / name
        try:
            now = sha256_of(path)
        except OSError as error:
            return f"{path} can't be read ({error.strerror})"
        if now != sha256:
            return f"{path} has changed since it was kept (sha256 {now[:12]}..., kept as {sha256[:12]}...)"
    return None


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
    did. A `latest` that leads nowhere is named."""
    folder = Path(folder)
    link = folder / LATEST if (folder / LATEST).is_symlink() else folder
    if not link.is_symlink():
        return folder
    if not (link / results.RESULT_NAME).is_file():
        raise results.ResultError(f"{link} leads to {os.readlink(link)}, which holds no sweep result")
    return link.resolve()


def own_builds(result):
    """The builds a result swept, less the earlier sweep's that ran again beside them."""
    earlier = result["baseline"] and result["baseline"]["build"]
    return [build for build in result["builds"] if build["label"] != earlier]


def conditions(result, build):
    """What a sweep's build must share with an earlier one's to be compared with it: its folder,
    compiler, build type and flags, the runtime settings and window path it ran under, the
    variables in force and what the sweep set for every run (the placement among them). The source
    may differ: that is what the comparison measures."""
    record = build["record"]
    return {"build folder": build["folder"], "build type": record["build_type"],
            "compiler": f"{record['compiler']['id']} {record['compiler']['version']}",
            "OpenMP flags": record["openmp"]["flags"], "filter flags": record["filter_flags"],
            "settings": build["settings"], "window path": build["window_path"],
            "variables": result["environment"]["variables"], "set per run": result["environment"]["per_run"]}


def earlier_sweeps(root, new):
    """The results of root's earlier sweeps, newest first; a spoilt one is skipped with one line."""
    found = []
    try:
        folders = [entry for entry in root.iterdir() if entry.is_dir() and not entry.is_symlink() and entry != new
                   and (entry / results.RESULT_NAME).is_file()]
    except OSError:
        return []
    for folder in folders:
        try:
            found.append((folder, results.load_result(folder)))
        except results.ResultError as error:
            print(f"sweep: skipping an earlier sweep: {error}", file=sys.stderr)
    # By the start with its offset: folder names are local time, which a TZ changes. The start is
    # in whole seconds, so that of two sweeps started in one second the one written last is newer.
    def start(pair):
        try:
            written = (pair[0] / results.RESULT_NAME).stat().st_mtime_ns
        except OSError:
            written = 0
        return datetime.datetime.fromisoformat(pair[1]["started"]), written
    return sorted(found, key=start, reverse=True)


def baseline(root, new, result):
    """The folder and result of the last whole sweep in root of the same one build under the same
    conditions that ran the new sweep's (result's) first picture, or None."""
    wanted = conditions(result, result["builds"][0])
    sha256 = result["series"][0]["picture"]["sha256"]
    for folder, earlier in earlier_sweeps(root, new):
        builds = own_builds(earlier)
        if (not earlier["interrupted"] and len(builds) == 1 and conditions(earlier, builds[0]) == wanted
                and any(series["picture"]["sha256"] == sha256 for series in earlier["series"])):
            return folder, earlier
    return None


def against(folder, sha256):
    """The folder and result --against names: any sweep's whose one build ran this picture."""
    folder = resolve(folder)
    earlier = results.load_result(folder)
    if len(own_builds(earlier)) != 1:
        raise results.ResultError(f"--against {folder}: it swept several builds; name a sweep of one")
    if all(series["picture"]["sha256"] != sha256 for series in earlier["series"]):
        raise results.ResultError(f"--against {folder}: it ran no series on this sweep's picture")
    return folder.resolve(), earlier


def earlier_build(folder, earlier, host, taken):
    """The earlier sweep's build as a build of its own that runs the programs it kept in its
    folder's bin/, or None and the reason its figures can only be recalled."""
    build = own_builds(earlier)[0]
    if earlier["machine"]["host"] != host:
        return None, f"it ran on {earlier['machine']['host']}, not on {host}"
    gone = [name for name in build.get("kept", {}) if not (folder / "bin" / name).is_file()]
    if not build.get("kept") or gone:
        return None, f"its programs are gone ({folder / 'bin' / gone[0] if gone else 'none were kept'})"
    changed = changed_program(folder, build["kept"])
    if changed:
        return None, f"its programs are not those it ran: {changed}"
    earlier = Build(EARLIER_LABEL if EARLIER_LABEL not in taken else folder.name, folder, build["record"])
    if earlier.recorded_folder() is None:  # its paths would not lead into the kept bin/
        return None, "its record names programs outside one bin/ folder"
    return earlier, None


def comparison(folder, baseline_name=None):
    """The folders a report of one sweep folder covers, the baseline label, a note, and what the
    report says of the history: a sweep that ran its baseline's programs again is reported alone;
    one whose baseline's figures are recalled beside that folder, without verdicts."""
    result = results.load_result(folder)
    recorded = result["baseline"]
    if recorded is None:
        return [folder], baseline_name, None, None
    before = (Path(folder) / recorded["folder"]).resolve()
    if recorded["build"] is not None:
        new, earlier = (next(build for build in result["builds"] if build["label"] == label)
                        for label in (own_builds(result)[0]["label"], recorded["build"]))
        same = (": byte for byte the same programs, so what differs is the noise"
                if new.get("kept") == earlier.get("kept") else "")
        words = (f"{earlier['label']} is the sweep {before}, whose programs, kept there, ran again in this sweep "
                 f"interleaved with {new['label']}'s: the verdicts compare programs measured together{same}")
        try:  # its own figures, shown beside those its programs gave here
            then = results.load_result(before)
        except results.ResultError:
            then = None
        return [folder], baseline_name or recorded["build"], None, {
            "words": words, "recalled": False, "earlier": {"label": earlier["label"], "folder": before, "result": then}}
    try:
        results.load_result(before)
    except results.ResultError as error:
        why = f"{before} is gone" if not (before / results.RESULT_NAME).is_file() else f"can't be read ({error})"
        return [folder], baseline_name, f"the baseline {why}: {folder} is reported alone", None
    words = (f"the figures of {before} are recalled ({recorded['recalled']}): set side by side, without a verdict, "
             "since runs at other times on a shared machine differ by more than the programs do")
    return [folder, before], baseline_name, None, {"words": words, "recalled": True}


def report_folders(folders, baseline_name):
    """As comparison() says for one folder, a history's folder standing for its newest sweep."""
    folders = [resolve(folder) for folder in folders]
    if len(folders) != 1:
        return folders, baseline_name, None, None
    return comparison(folders[0], baseline_name)
