"""Tests of what the sweep compares besides builds (sweeplib.settings, sweeplib.compilers): the
settings' parsing, their combinations and the warnings of variables a runtime does not read; the
compilers' options, their folders and when a folder is reused; the variants' environments and the
plan's estimate before the first recorded run.

Usage: variants_test.py [unittest arguments]
"""

import argparse
import contextlib
import io
import os
import re
import shutil
import sys
import tempfile
import unittest
from pathlib import Path
from unittest import mock

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, str(Path(__file__).resolve().parent.parent.parent / "tools"))
from sweeplib import REPO, cli, compilers, settings  # noqa: E402
from sweeplib.record import Build  # noqa: E402
from sweeplib.runner import Plan, Repetitions, Runner, Step, Variant  # noqa: E402

GOMP_RECORD = {"openmp": {"flags": "-fopenmp", "libraries": ["/usr/lib/gcc/x86_64-linux-gnu/12/libgomp.so",
                                                             "/usr/lib/x86_64-linux-gnu/libpthread.a"]}}
LIBOMP_RECORD = {"openmp": {"flags": "-fopenmp=libomp", "libraries": ["/usr/lib/llvm-14/lib/libomp.so"]}}


class Settings(unittest.TestCase):
    def test_a_setting_is_one_name_and_one_value_or_its_problem(self):
        cases = [
            ("OMP_WAIT_POLICY=passive", ("OMP_WAIT_POLICY", "passive")),
            # One option per value: a value holds commas and equals signs as given.
            ("OMP_PLACES={0,1},{2,3}", ("OMP_PLACES", "{0,1},{2,3}")),
            ("KMP_AFFINITY=granularity=fine", ("KMP_AFFINITY", "granularity=fine")),
            ("OMP_WAIT_POLICY=", "OMP_WAIT_POLICY= has an empty value"),
            ("OMP_WAIT_POLICY", "not NAME=VALUE"),
            ("=passive", "not NAME=VALUE"),
            ("1OMP=x", "not NAME=VALUE"),
            ("OMP_NUM_THREADS=4", "the sweep sets OMP_NUM_THREADS itself"),
            ("SMOOTHING_REPORT_TEAM=0", "the sweep sets SMOOTHING_REPORT_TEAM itself"),
        ]
        for text, expected in cases:
            with self.subTest(text):
                if isinstance(expected, tuple):
                    self.assertEqual(settings.parse_setting(text), expected)
                else:
                    with self.assertRaisesRegex(argparse.ArgumentTypeError, "^" + re.escape(expected)):
                        settings.parse_setting(text)

    def test_two_names_give_every_combination_the_first_name_outermost(self):
        given = [("OMP_WAIT_POLICY", "active"), ("GOMP_SPINCOUNT", "0"), ("OMP_WAIT_POLICY", "passive"),
                 ("GOMP_SPINCOUNT", "1000")]
        self.assertEqual(settings.combinations(given), [
            (("OMP_WAIT_POLICY", "active"), ("GOMP_SPINCOUNT", "0")),
            (("OMP_WAIT_POLICY", "active"), ("GOMP_SPINCOUNT", "1000")),
            (("OMP_WAIT_POLICY", "passive"), ("GOMP_SPINCOUNT", "0")),
            (("OMP_WAIT_POLICY", "passive"), ("GOMP_SPINCOUNT", "1000"))])
        self.assertEqual(settings.combinations([]), [()])
        with self.assertRaisesRegex(ValueError, "OMP_WAIT_POLICY=active is given twice"):
            settings.combinations([("OMP_WAIT_POLICY", "active")] * 2)

    def test_the_runtime_comes_from_the_records_libraries_or_flags(self):
        cases = [(GOMP_RECORD, "libgomp"), (LIBOMP_RECORD, "libomp"),
                 ({"openmp": {"flags": "-fopenmp=libomp", "libraries": []}}, "libomp"),
                 ({"openmp": {"flags": "-qopenmp", "libraries": ["/opt/intel/libiomp5.so"]}}, "libomp"),
                 ({"openmp": {"flags": "-mp", "libraries": ["/opt/nv/libnvomp.so"]}}, None)]
        for record, expected in cases:
            with self.subTest(record=record):
                self.assertEqual(settings.runtime(record), expected)

    def test_a_variable_the_builds_runtime_does_not_read_is_warned_of_once_naming_who_reads_it(self):
        def variant(label, record, **chosen):
            return {"label": f"{label} {settings.words(chosen.items())}", "build": label, "record": record,
                    "settings": chosen}

        builds = [variant("gcc", GOMP_RECORD, OMP_WAIT_POLICY="active", KMP_BLOCKTIME="0", GOMP_SPINCOUNT="1"),
                  variant("gcc", GOMP_RECORD, OMP_WAIT_POLICY="passive", KMP_BLOCKTIME="0", GOMP_SPINCOUNT="1"),
                  variant("clang", LIBOMP_RECORD, OMP_WAIT_POLICY="active", KMP_BLOCKTIME="0", GOMP_SPINCOUNT="1"),
                  variant("clang", LIBOMP_RECORD, OMP_WAIT_POLCY="x", SPIN="1")]
        self.assertEqual(settings.warnings(builds), [
            "warning: --setting KMP_BLOCKTIME=0: the build gcc runs libgomp, which doesn't read KMP_BLOCKTIME; "
            "libomp reads KMP_*; run and recorded as given",
            "warning: --setting GOMP_SPINCOUNT=1: the build clang runs libomp, which doesn't read GOMP_SPINCOUNT; "
            "libgomp reads GOMP_*; run and recorded as given",
            "warning: --setting OMP_WAIT_POLCY=x: OMP_WAIT_POLCY is not one of the OpenMP standard's variables, "
            "which libgomp and libomp read; run and recorded as given",
            "warning: --setting SPIN=1: SPIN is no OpenMP runtime's variable (read: OMP_* libgomp and libomp, "
            "GOMP_* libgomp, KMP_* libomp); run and recorded as given"])
        # A build of a runtime the record doesn't name is not warned of; builds without settings never.
        self.assertEqual(settings.warnings([variant("nv", {"openmp": {"flags": "-mp", "libraries": []}},
                                                    KMP_BLOCKTIME="0"), variant("gcc", GOMP_RECORD)]), [])


class Variants(unittest.TestCase):
    def test_a_variants_settings_come_after_the_sweeps_own_and_its_label_names_them(self):
        build = Build("gcc", Path("/nowhere"), {"programs": []})
        variant = Variant.of(build, (("OMP_PROC_BIND", "spread"), ("OMP_WAIT_POLICY", "passive")))
        self.assertEqual((variant.label, variant.build_label), ("gcc OMP_PROC_BIND=spread OMP_WAIT_POLICY=passive", "gcc"))
        self.assertEqual(Variant.of(build).label, "gcc")
        runner = Runner({"OMP_PROC_BIND": "close", "OMP_PLACES": "cores"}, Path("/nowhere"), Path("/nowhere"))
        with mock.patch.dict(os.environ, {"OMP_WAIT_POLICY": "active"}):
            environment = runner.environment(3, variant)
            plain = runner.environment(3, Variant.of(build))
        self.assertEqual({name: environment[name] for name in ("OMP_NUM_THREADS", "OMP_PROC_BIND", "OMP_PLACES",
                                                                "OMP_WAIT_POLICY")},
                         {"OMP_NUM_THREADS": "3", "OMP_PROC_BIND": "spread", "OMP_PLACES": "cores",
                          "OMP_WAIT_POLICY": "passive"})
        self.assertEqual((plain["OMP_PROC_BIND"], plain["OMP_WAIT_POLICY"]), ("close", "active"))


class Options(unittest.TestCase):
    def parsed(self, *argv):
        with contextlib.redirect_stderr(io.StringIO()) as errors:
            try:
                return cli.parse_sweep_args(list(argv))
            except SystemExit:
                return errors.getvalue().splitlines()[-1]

    def test_the_compilers_folders_stand_beside_the_default_build_folder(self):
        args = self.parsed("--compiler", "gcc=g++", "--compiler", "clang=clang++")
        self.assertEqual([(build.label, build.folder) for build in args.build],
                         [("gcc", REPO.resolve() / "build-gcc"), ("clang", REPO.resolve() / "build-clang")])
        self.assertEqual(args.history, REPO.resolve() / "build-gcc" / "sweep")
        with tempfile.TemporaryDirectory() as root:
            args = self.parsed("--build", f"{root}/before", "--compiler", "clang=clang++")
            self.assertEqual([(build.label, build.folder) for build in args.build],
                             [("before", Path(root) / "before"), ("clang", Path(root) / "build-clang")])

    def test_what_contradicts_or_is_empty_is_refused_in_one_line(self):
        cases = [
            (["--setting", "OMP_PROC_BIND=spread", "--no-pin"],
             "--setting OMP_PROC_BIND and --no-pin both choose the threads' placement: give one"),
            (["--setting", "OMP_PLACES={0,1}", "--proc-bind", "close"],
             "--setting OMP_PLACES and --proc-bind both choose the threads' placement"),
            (["--setting", "OMP_PROC_BIND=true", "--places", "cores"],
             "--setting OMP_PROC_BIND and --places both choose"),
            (["--setting", "OMP_WAIT_POLICY=active", "--setting", "OMP_WAIT_POLICY=active"],
             "--setting OMP_WAIT_POLICY=active is given twice"),
            (["--setting", "OMP_WAIT_POLICY="], "argument --setting: OMP_WAIT_POLICY= has an empty value"),
            (["--compiler", "clang="], "argument --compiler: clang= has an empty compiler"),
            (["--compiler", "=clang++"], "argument --compiler: =clang++ has an empty label"),
            (["--compiler", "clang++"], "argument --compiler: not LABEL=CXX"),
            (["--compiler", "../x=clang++"], "argument --compiler: the label '../x' names the folder build-../x"),
            (["--compiler", "build=g++", "--build", "x/build"], "two builds share a label"),
            (["--max-minutes", "0"], "argument --max-minutes: must be a number of minutes above 0"),
            (["--picture", "8x8", "--large-picture", "64x48"],
             "argument --large-picture: not allowed with argument --picture"),
            (["--against", "x", "--no-baseline"], "argument --no-baseline: not allowed with argument --against"),
            (["--output", "x", "--no-baseline"], "--output writes one folder outside the history of sweeps, with no "
                                                 "baseline: --no-baseline doesn't apply"),
            # A compiler's folder that --build also gives would be configured over and swept twice.
            (["--build", "build-gcc", "--compiler", "gcc=clang++"],
             f"--compiler gcc=clang++ would configure {Path('build-gcc').resolve()}, which --build build-gcc="),
            (["--build", "build", "--build", "build-clang", "--compiler", "clang=clang++"],
             f"--compiler clang=clang++ would configure {Path('build-clang').resolve()}, which --build"),
            (["--build", "=somewhere"], "argument --build: =somewhere has an empty label"),
            (["--setting", "OMP_WAIT_POLICY=passive\nactive"],
             "argument --setting: OMP_WAIT_POLICY's value 'passive\\nactive' holds a line break"),
            (["--repetitions", "3000000000"], "argument --repetitions: must be from 1 to 2147483647: 3000000000, or auto"),
            # Two places holding one processor would run two threads on it, and its core pairs would pair it
            # with itself.
            (["--places", "{8},{8}"], "--places '{8},{8}': its places 1 and 2 both hold processor 8, so that two "
                                       "threads would share it"),
            (["--places", "{0:4},{2,5}"], "--places '{0:4},{2,5}': its places 1 and 2 both hold processor 2"),
            (["--places", "{0:2}:3:1"], "--places '{0:2}:3:1': its places 1 and 2 both hold processor 1"),
            (["--setting", "OMP_PLACES={0},{1}", "--setting", "OMP_PLACES={3},{2:2}"],
             "--setting OMP_PLACES={3},{2:2}: its places 1 and 2 both hold processor 3"),
            # Names a file system refuses, as they come to the sweep's folders and files.
            (["--compiler", f"{'c' * 250}=clang++"], "argument --compiler: the label names the folder build-LABEL, "
                                                     "which is longer than a folder's name may be (255)"),
            (["--output", f"/tmp/{'o' * 256}"], f"argument --output: {'o' * 40}... is longer than a file's name"),
            (["--build", f"{'b' * 256}/build"], f"argument --build: {'b' * 40}... is longer than a file's name"),
            (["--picture", f"{'p' * 256}.ppm"], f"argument --picture: {'p' * 40}... is longer than a file's name"),
        ]
        for argv, message in cases:
            with self.subTest(argv=argv):
                line = self.parsed(*argv)
                self.assertIsInstance(line, str)
                self.assertIn(message, line)
        # Places of processors of their own, and what only the runtime reads, are taken.
        for places in ("{0},{1}", "{0:2}:2:2", "{0,1},{2,3}", "cores", "threads(4)", "{0},!{1}"):
            with self.subTest(places=places):
                self.assertEqual(self.parsed("--places", places).places, places)


class CompilerFolders(unittest.TestCase):
    def setUp(self):
        self.root = Path(self.enterContext(tempfile.TemporaryDirectory()))
        self.compiler = compilers.Compiler("clang", "clang++", self.root / "build-clang")

    def test_a_folder_is_configured_or_refused_by_what_it_holds(self):
        folder = self.compiler.folder
        mark = folder / compilers.CONFIGURE_NAME

        def holding(*files):
            def make():
                folder.mkdir()
                for name, text in files:
                    (folder / name).write_text(text)
            return make

        # None: configured afresh (a copy of another label's folder, mark and all, too).
        cases = [
            ("new", lambda: None, None),
            ("empty", folder.mkdir, None),
            ("made by the sweep", holding(("suite.json", "{}"), (mark.name, "--compiler other=g++\n")), None),
            ("configured by hand", holding(("suite.json", "{}"), ("CMakeCache.txt", "")),
             rf"{folder} holds a build that --compiler did not configure: sweep it with --build clang={folder}"),
            ("someone's", holding(("notes.txt", "mine")),
             rf"{folder} exists and holds no build record of this suite \(suite.json\): remove it"),
            ("a file", lambda: folder.write_text(""), rf"{folder} is a file, not a build folder"),
            ("a link to nowhere", lambda: folder.symlink_to(self.root / "gone"),
             rf"{folder} is a link to {self.root / 'gone'}, which does not exist"),
        ]
        for name, make, expected in cases:
            with self.subTest(name):
                make()
                if expected is None:
                    compilers.check_folder(self.compiler)
                else:
                    with self.assertRaisesRegex(Exception, r"^--compiler clang=clang\+\+: " + expected):
                        compilers.check_folder(self.compiler)
                if folder.is_symlink() or folder.is_file():
                    folder.unlink()
                elif folder.exists():
                    shutil.rmtree(folder)

    def test_a_failed_configure_is_quoted_by_the_first_sentence_of_cmakes_first_error(self):
        found_no_openmp = """$ cmake -S . -B build-x
-- The CXX compiler identification is GNU 12.2.0
CMake Error at /usr/share/cmake-3.25/Modules/FindPackageHandleStandardArgs.cmake:230 (message):
  Could NOT find OpenMP_CXX (missing: OpenMP_CXX_FLAGS OpenMP_CXX_LIB_NAMES)
Call Stack (most recent call first):
-- Configuring incomplete, errors occurred!
See also "/tmp/build-x/CMakeFiles/CMakeOutput.log".
"""
        # CMake wraps the sentence over paragraphs, the compiler's name on a line of its own.
        compiles_nothing = """$ cmake --fresh -S . -B build-x -DCMAKE_CXX_COMPILER=/bin/false
-- The CXX compiler identification is unknown
CMake Error at /usr/share/cmake-3.25/Modules/CMakeTestCXXCompiler.cmake:63 (message):
  The C++ compiler

    "/bin/false"

  is not able to compile a simple test program.

  It fails with the following output:

    Change Dir: /tmp/build-x/CMakeFiles/CMakeScratch/TryCompile-x

Call Stack (most recent call first):
  CMakeLists.txt:2 (project)
"""
        cases = [
            (found_no_openmp, True, "Could NOT find OpenMP_CXX (missing: OpenMP_CXX_FLAGS OpenMP_CXX_LIB_NAMES)"),
            (compiles_nothing, True, 'The C++ compiler "/bin/false" is not able to compile a simple test program.'),
            ('CMake Error: The source directory "/x" does not exist.\nSpecify --help for usage.\n', True,
             'The source directory "/x" does not exist.'),
            ("CMake Error in CMakeLists.txt:\n  No cmake_minimum_required command is present.  A line of code\n"
             "  such as\n", True, "No cmake_minimum_required command is present."),
            ("-- Configuring\nsomething else went wrong\n", True, "something else went wrong"),
            ("a.cpp:1:2: error: 'x' was not declared\nmake: *** Error 1\n", False, "error: 'x' was not declared"),
        ]
        for log, configuring, said in cases:
            with self.subTest(said):
                self.assertEqual(compilers.first_error(log, configuring), said)

    def test_the_targets_are_the_chosen_programs_the_outermost_and_the_tools(self):
        record = {"programs": [{"name": f"smooth{version}", "version": version, "path": f"/b/bin/smooth{version}"}
                               for version in (1, 2, 3, 4)]
                  + [{"name": "smooth1-verbose", "version": 1, "path": "/b/bin/smooth1-verbose"}],
                  "tools": {"make_picture": "/b/bin/make-picture", "region_cost": "/b/bin/region-cost"}}
        cases = [(None, ["smooth1", "smooth2", "smooth3", "smooth4"]), (["smooth2"], ["smooth2", "smooth4"]),
                 (["smooth4"], ["smooth4"])]
        for chosen, programs in cases:
            with self.subTest(chosen=chosen):
                self.assertEqual(compilers.targets(record, chosen), [*programs, "make-picture", "region-cost"])


class Estimate(unittest.TestCase):
    def test_the_plan_counts_each_cells_least_and_most_runs_and_their_time(self):
        build = Build("b", Path("/nowhere"))
        steps = [Step(build, "bundled", "smooth3", 1, 0, ""), Step(build, "bundled", "smooth4", 1, 0, ""),
                 Step(build, "plain", "region-cost", 1, 0, "")]
        took = {"smooth3": 2.0, "smooth4": 0.01, "region-cost": 0.25}
        guess = lambda step: took[step.program]  # noqa: E731
        # Adaptively: a cell of 2 s stops at its least runs (its 5 s are spent), one of 10 ms may
        # run its most; the empty region's timings their least.
        totals = Plan([], [steps], Repetitions()).estimate(guess)
        self.assertEqual((totals["runs"], totals["regions"]), ([12, 26], [6, 6]))
        self.assertAlmostEqual(totals["seconds"][0], 6 * 2.0 + 6 * 0.01 + 6 * 0.25)
        self.assertAlmostEqual(totals["seconds"][1], 6 * 2.0 + 20 * 0.01 + 6 * 0.25)
        # A cell's instrumented runs: three, and no more than a fixed count's.
        instrumented = steps + [Step(build, "bundled", "smooth3", 1, 0, "", measures_parts=True)]
        totals = Plan([], [instrumented, instrumented], Repetitions(2)).estimate(guess)
        self.assertEqual((totals["runs"], totals["instrumented"], totals["regions"]), ([8, 8], [4, 4], [4, 4]))
        self.assertAlmostEqual(totals["seconds"][0], totals["seconds"][1])
        self.assertEqual(Plan([], [instrumented], Repetitions()).estimate(guess)["instrumented"], [3, 3])


if __name__ == "__main__":
    unittest.main()
