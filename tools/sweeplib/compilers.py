"""Build folders made from this checkout's source by the compilers a sweep compares (--compiler
LABEL=CXX): build-LABEL beside the default build folder, configured with CMAKE_CXX_COMPILER=CXX and
built for the targets the sweep runs, or reused when its build record names the same compiler and
source commit (and then brought up to date). Every compiler and folder is checked before any is
configured."""

import dataclasses
import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

from . import REPO, record as suite_record
from .runner import SweepError, excerpt

LABEL = re.compile(r"[A-Za-z0-9][A-Za-z0-9._-]*")
LOG_NAME = "sweep-build.log"
ERROR = re.compile(r"undefined reference.*|(?:fatal )?error: .*")
# A C++ program with an OpenMP region, which a compiler must build and run to build the suite.
PROBE = """\
#include <omp.h>
#include <vector>
int main() {
  std::vector<int> team(1);
#pragma omp parallel
  team[0] = omp_get_num_threads();
  return team[0] > 0 ? 0 : 1;
}
"""


@dataclasses.dataclass(frozen=True)
class Compiler:
    label: str
    command: str  # as given: a name on PATH or a path
    folder: Path = None  # build-LABEL, once placed beside the default build folder

    @property
    def option(self):
        return f"--compiler {self.label}={self.command}"


def parse_compiler(text):
    """LABEL=CXX; the problem in words, or the compiler."""
    label, separator, command = text.partition("=")
    if not separator:
        return f"not LABEL=CXX, such as clang=clang++: {text!r}"
    if label == "" or command == "":
        return f"{text} has an empty {'label' if label == '' else 'compiler'}: give LABEL=CXX, such as clang=clang++"
    if not LABEL.fullmatch(label):
        return f"the label {label!r} names the folder build-{label}: letters, digits, '.', '_' and '-' only"
    return Compiler(label, command)


def located(compiler):
    """The compiler's full path, or None when no such program is there or on PATH."""
    found = shutil.which(compiler.command)
    return Path(found).absolute() if found else None


def source_commit():
    """The checkout's commit, as the build record names it, or None outside git."""
    try:
        result = subprocess.run(["git", "-C", str(REPO), "rev-parse", "HEAD"], capture_output=True, text=True)
    except OSError:
        return None
    return result.stdout.strip() if result.returncode == 0 else None


def first_error(text):
    """A compiler's or linker's first error, without the file it names (a temporary one)."""
    for line in text.splitlines():
        found = ERROR.search(line)
        if found:
            return excerpt(found[0].strip())
    lines = [line.strip() for line in text.splitlines() if line.strip()]
    return excerpt(lines[-1]) if lines else "no message"


def probe(compiler, path):
    """Why the compiler can't build and run an OpenMP C++ program, or None."""
    with tempfile.TemporaryDirectory(prefix="sweep-compiler-") as scratch:
        source, program = Path(scratch) / "probe.cpp", Path(scratch) / "probe"
        source.write_text(PROBE)
        try:
            built = subprocess.run([str(path), "-fopenmp", str(source), "-o", str(program)],
                                   capture_output=True, text=True, errors="replace")
        except OSError as error:
            return f"{path} can't be run: {error.strerror}"
        if built.returncode != 0:
            return f"it can't build an OpenMP C++ program with -fopenmp: {first_error(built.stderr + built.stdout)}"
        ran = subprocess.run([str(program)], capture_output=True, text=True, errors="replace",
                             env=dict(os.environ, OMP_NUM_THREADS="2"))
        if ran.returncode != 0:
            said = (ran.stderr + ran.stdout).strip().splitlines()
            return (f"the OpenMP program it built does not run: "
                    f"{excerpt(said[0]) if said else f'status {ran.returncode}'}")
    return None


def cache_source(folder):
    """The source folder a CMake build folder was configured from, or None."""
    try:
        text = (folder / "CMakeCache.txt").read_text(errors="replace")
    except OSError:
        return None
    found = re.search(r"^CMAKE_HOME_DIRECTORY:INTERNAL=(.*)$", text, re.MULTILINE)
    return Path(found[1]) if found else None


def folder_record(compiler):
    """The build record in the compiler's folder, None when the folder is missing or empty; a folder
    that holds something else is refused, so that no other folder is built over."""
    folder = compiler.folder
    if not folder.exists():
        return None
    if not folder.is_dir():
        raise SweepError(f"{compiler.option}: {folder} is a file, not a build folder")
    if not (folder / suite_record.RECORD_NAME).exists():
        if any(folder.iterdir()):
            raise SweepError(f"{compiler.option}: {folder} exists and holds no build record of this suite "
                             f"({suite_record.RECORD_NAME}): remove it or give another label")
        return None
    try:
        return suite_record.load(folder)
    except suite_record.RecordError as error:
        raise SweepError(f"{compiler.option}: {folder} holds no build record of this suite: {error}") from None


def reusable(record, path, commit, folder):
    """Whether a build record names this compiler (the same program, whatever links lead to it) and
    this source commit, configured from this checkout."""
    recorded = record["compiler"].get("path")
    return (recorded is not None and os.path.realpath(recorded) == os.path.realpath(path)
            and commit is not None and record["source"]["commit"] == commit
            and cache_source(folder) is not None and cache_source(folder).resolve() == REPO.resolve())


@dataclasses.dataclass
class Prepared:
    compiler: Compiler
    path: Path
    record: dict  # the folder's record before the sweep, or None


def check(compilers):
    """Each compiler found and able to build OpenMP, each folder new, empty or a build of this
    suite: one error line for the first that is not, before anything is configured."""
    prepared = []
    for compiler in compilers:
        path = located(compiler)
        if path is None:
            raise SweepError(f"{compiler.option}: no compiler {compiler.command}: "
                             + ("no such program" if "/" in compiler.command else "not found on PATH"))
        problem = probe(compiler, path)
        if problem:
            raise SweepError(f"{compiler.option}: {path}: {problem}")
        prepared.append(Prepared(compiler, path, folder_record(compiler)))
    return prepared


def run_logged(command, log, what):
    """Runs a CMake step, its output appended to the log; a failure is one line naming the log."""
    with log.open("a") as file:
        file.write(f"$ {' '.join(command)}\n")
        file.flush()
        result = subprocess.run(command, stdout=file, stderr=subprocess.STDOUT)
    if result.returncode != 0:
        lines = [line.strip() for line in log.read_text(errors="replace").splitlines()
                 if line.strip() and not line.startswith("$ ")]
        said = next((line for line in reversed(lines) if "error" in line.lower()), lines[-1] if lines else "")
        raise SweepError(f"{what} failed (status {result.returncode}): {excerpt(said)} (the whole output in {log})")


def targets(record, chosen):
    """The targets of the version programs the sweep runs (the chosen ones, or every one) with the
    outermost version's, whose picture every run is checked against, and of the build's tools:
    CMake names each for the file it builds."""
    entries = suite_record.table_programs(record)
    paths = [entry["path"] for entry in entries if chosen is None or entry["name"] in chosen or entry is entries[-1]]
    paths += record.get("tools", {}).values()
    return [Path(path).name for path in paths]


def build(prepared, commit, chosen_targets):
    """Configures the compiler's folder unless its record lets it be reused, then builds the
    targets the sweep needs; progress on standard error."""
    compiler, folder = prepared.compiler, prepared.compiler.folder
    folder.mkdir(parents=True, exist_ok=True)
    log = folder / LOG_NAME
    log.write_text("")
    if prepared.record is not None and reusable(prepared.record, prepared.path, commit, folder):
        print(f"{compiler.label}: reusing {folder} ({prepared.path}, commit {commit[:12]})", file=sys.stderr)
    else:
        print(f"{compiler.label}: configuring {folder} with {prepared.path}", file=sys.stderr)
        fresh = ["--fresh"] if (folder / "CMakeCache.txt").exists() else []
        run_logged(["cmake", *fresh, "-S", str(REPO), "-B", str(folder), f"-DCMAKE_CXX_COMPILER={prepared.path}"],
                   log, f"{compiler.option}: configuring {folder}")
    record = suite_record.load(folder)
    names = chosen_targets(record)
    print(f"{compiler.label}: building {', '.join(names)}", file=sys.stderr)
    # CMake's own CMAKE_BUILD_PARALLEL_LEVEL, when set, says how many jobs; else one per processor.
    jobs = [] if os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") else ["--parallel", str(len(os.sched_getaffinity(0)))]
    run_logged(["cmake", "--build", str(folder), *jobs, "--target", *names], log,
               f"{compiler.option}: building {folder}")


def make_builds(compilers, chosen_targets):
    """Checks every compiler, then configures and builds each folder in turn; chosen_targets(record)
    names the targets a folder needs."""
    prepared = check(compilers)
    commit = source_commit()
    for one in prepared:
        build(one, commit, chosen_targets)
