"""The build folders of --compiler LABEL=CXX: build-LABEL beside the default build folder, configured
afresh (`cmake --fresh`) with CMAKE_CXX_COMPILER=CXX and built for the targets the sweep runs; CMake
does the checking. A folder the sweep made holds a mark (sweep-configure.txt); one that holds
anything else is refused, and a configure that fails or is interrupted leaves no new folder, its log
kept beside it."""

import dataclasses
import os
import re
import shutil
import subprocess
import sys
from argparse import ArgumentTypeError
from pathlib import Path

from . import REPO, children
from .record import load, table_programs
from .runner import SweepError, excerpt

LABEL = re.compile(r"[A-Za-z0-9][A-Za-z0-9._-]*")
# The longest name of a file or folder on the file systems a build goes on.
NAME_MAX = 255
CONFIGURE_NAME = "sweep-configure.txt"
LOG_NAME = "sweep-build.log"
BUILD_ERROR = re.compile(r"undefined reference.*|(?:fatal )?error: .*")
# CMake's error: "CMake Error at FILE:LINE (COMMAND):" or "CMake Error in FILE:" with its message in
# the indented lines under it, or "CMake Error: MESSAGE", which may go on in indented lines.
CMAKE_ERROR = re.compile(r"CMake Error(?: at .*| in .*)?:(?P<message>.*)")
SENTENCE_END = re.compile(r"[.!?](?=\s|$)")


@dataclasses.dataclass(frozen=True)
class Compiler:
    label: str
    command: str  # as given: a name on PATH or a path
    folder: Path = None  # build-LABEL, once placed beside the default build folder

    @property
    def option(self):
        return f"--compiler {self.label}={self.command}"


def parse_compiler(text):
    """LABEL=CXX."""
    label, separator, command = text.partition("=")
    if not separator:
        raise ArgumentTypeError(f"not LABEL=CXX, such as clang=clang++: {text!r}")
    if label == "" or command == "":
        raise ArgumentTypeError(f"{text} has an empty {'label' if label == '' else 'compiler'}: give LABEL=CXX, "
                                "such as clang=clang++")
    if not LABEL.fullmatch(label):
        raise ArgumentTypeError(f"the label {label!r} names the folder build-{label}: letters, digits, '.', '_' "
                                "and '-' only")
    if len(f"build-{label}") > NAME_MAX:
        raise ArgumentTypeError(f"the label names the folder build-LABEL, which is longer than a folder's name "
                                f"may be ({NAME_MAX})")
    return Compiler(label, command)


def check_folder(compiler):
    """Refuses a compiler's folder that the sweep did not make: a file, a link to nowhere, a build
    configured by hand or a folder of someone's files."""
    folder = compiler.folder
    if folder.is_symlink() and not folder.exists():
        raise SweepError(f"{compiler.option}: {folder} is a link to {os.readlink(folder)}, which does not exist")
    if not folder.exists() or (folder / CONFIGURE_NAME).exists():
        return
    if not folder.is_dir():
        raise SweepError(f"{compiler.option}: {folder} is a file, not a build folder")
    if (folder / "suite.json").exists():
        raise SweepError(f"{compiler.option}: {folder} holds a build that --compiler did not configure: sweep it "
                         f"with --build {compiler.label}={folder}, or remove it")
    if any(folder.iterdir()):
        raise SweepError(f"{compiler.option}: {folder} exists and holds no build record of this suite "
                         f"(suite.json): remove it or give another label")


def check(compilers):
    """Each compiler found and each folder new, empty or one the sweep made: one error line for the
    first that is not, before anything is configured. Returns (compiler, path)."""
    if shutil.which("cmake") is None:
        raise SweepError("--compiler builds with CMake, and there is no cmake on PATH")
    checked = []
    for compiler in compilers:
        found = shutil.which(compiler.command)
        if found is None:
            raise SweepError(f"{compiler.option}: no compiler {compiler.command}: "
                             + ("no such program" if "/" in compiler.command else "not found on PATH"))
        check_folder(compiler)
        checked.append((compiler, Path(found).absolute()))
    return checked


def cmake_message(output):
    """The first sentence of CMake's first error, its words joined from the lines CMake wraps it in
    (a quoted name alone on a line of its own among them), or None where CMake gave no error."""
    raw = output.splitlines()
    for number, line in enumerate(raw):
        found = CMAKE_ERROR.match(line)
        if found is None:
            continue
        words = found["message"].split()
        for following in raw[number + 1:]:
            if following.strip() and not following.startswith(" "):
                break  # the message ends where CMake's next unindented line starts
            words += following.split()
        text = " ".join(words)
        end = SENTENCE_END.search(text)
        return text[:end.end()] if end else text or None
    return None


def first_error(output, configuring):
    """What a failed step says is wrong: the first sentence of CMake's first error message, or the
    compiler's or linker's first error, else its last line."""
    lines = [line.strip() for line in output.splitlines() if line.strip() and not line.startswith("$ ")]
    message = cmake_message(output) if configuring else None
    if message:
        return excerpt(message)
    for line in lines:
        found = BUILD_ERROR.search(line)
        if found:
            return excerpt(found[0])
    return excerpt(lines[-1]) if lines else "no message"


def run_logged(command, log, what, named_log=None):
    """Runs a CMake step, its output appended to the log; a failure is one line naming the log, or
    named_log, where the log goes when its folder does."""
    with log.open("a") as file:
        file.write(f"$ {' '.join(command)}\n")
        file.flush()
        result = children.run(command, stdout=file, stderr=subprocess.STDOUT)
    if result.returncode != 0:
        said = first_error(log.read_text(errors="replace"), command[1] != "--build")
        raise SweepError(f"{what} failed (status {result.returncode}): {said} (the whole output in "
                         f"{named_log or log})")


def configure(compiler, path):
    """Configures the compiler's folder afresh; a new one whose configure fails or is interrupted
    goes, its log kept beside it as build-LABEL.log."""
    folder = compiler.folder
    new = not folder.exists()
    print(f"{compiler.label}: configuring {folder} with {path}", file=sys.stderr)
    folder.mkdir(parents=True, exist_ok=True)
    (folder / CONFIGURE_NAME).write_text(f"{compiler.option}\n")
    log = folder / LOG_NAME
    log.write_text("")
    kept = folder.with_name(f"{folder.name}.log") if new else None
    command = ["cmake", "--fresh", "-S", str(REPO), "-B", str(folder), f"-DCMAKE_CXX_COMPILER={path}"]
    try:
        run_logged(command, log, f"{compiler.option}: configuring {folder}", kept)
    except BaseException:
        if new:
            with children.held_signals():  # a second Ctrl-C leaves neither the folder nor the log half done
                log.replace(kept)
                shutil.rmtree(folder, ignore_errors=True)
        raise


def targets(record, chosen):
    """The targets of the version programs the sweep runs (the chosen ones, or every one) with the
    outermost version's, whose picture every run is checked against, and of the build's tools:
    CMake names each for the file it builds."""
    entries = table_programs(record)
    paths = [entry["path"] for entry in entries if chosen is None or entry["name"] in chosen or entry is entries[-1]]
    paths += record["tools"].values()
    return [Path(path).name for path in paths]


def make_builds(compilers, chosen_targets):
    """Checks every compiler, then configures and builds each folder for chosen_targets(record)."""
    for compiler, path in check(compilers):
        configure(compiler, path)
        names = chosen_targets(load(compiler.folder))
        print(f"{compiler.label}: building {', '.join(names)}", file=sys.stderr)
        # CMake's own CMAKE_BUILD_PARALLEL_LEVEL, when set, says how many jobs; else one per processor.
        jobs = [] if os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") else ["--parallel", str(len(os.sched_getaffinity(0)))]
        run_logged(["cmake", "--build", str(compiler.folder), *jobs, "--target", *names],
                   compiler.folder / LOG_NAME, f"{compiler.option}: building {compiler.folder}")
