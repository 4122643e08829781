"""Tests of a run's checks, on outputs and on a stand-in program, and of the sweep's plan, its
stopping rule and time-left estimate (sweeplib.runner) on synthetic times and durations.

Usage: runner_test.py [unittest arguments]
"""

import itertools
import re
import shlex
import sys
import tempfile
import unittest
from pathlib import Path

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, str(Path(__file__).resolve().parent.parent.parent / "tools"))
from sweeplib import taken  # noqa: E402
from sweeplib.record import Build  # noqa: E402
from sweeplib.runner import (INPUT_NAME, OUTPUT_NAME, Durations, Picture, Plan, Repetitions, Runner,  # noqa: E402
                             Series, Step)
from sweeplib.runner import (SweepError, check_run, describe_difference, output_shape, split_parts,  # noqa: E402
                             split_time)

BUILD = Build("b", Path("/nowhere"))


def step(series, program, threads):
    return Step(BUILD, series, program, threads, 0, "")


class Checks(unittest.TestCase):
    def test_a_programs_output_is_read_in_the_format_its_builds_record_carries(self):
        programs = [{"name": f"smooth{v}", "version": v} for v in (1, 2, 3)]
        cases = [
            ({"row_start": "Threads ", "cell_start": " | ", "cell_decimals": 5}, "smooth1",
             "H\nThreads 4 | 0.12500", "0.12500"),
            ({"row_start": "Threads ", "cell_start": " | ", "cell_decimals": 5}, "smooth2", " | 1.00000", "1.00000"),
            ({"row_start": "Threads ", "cell_start": " | ", "cell_decimals": 5}, "smooth3", " | 0.00001\n", "0.00001"),
            ({"row_start": "Threads ", "cell_start": " | ", "cell_decimals": 5}, "smooth2", " | 1.000", None),
            ({"row_start": "T(", "cell_start": "+", "cell_decimals": 0}, "smooth1", "H\nT(2+3", "3"),
        ]
        for table, program, printed, seconds in cases:
            with self.subTest(table=table, printed=printed):
                build = Build("b", Path("/b"), {"header": "H", "programs": programs, **table})
                shape = output_shape(build, program).fullmatch(printed)
                self.assertEqual(shape and shape["seconds"], seconds)

    def test_the_filter_time_is_read_at_full_resolution_and_refused_when_malformed_or_missing(self):
        cases = [
            ("\t\t0.002Tiempo del filtro: 0.002345678\n", ("\t\t0.002", 0.002345678)),
            ("\t\t0.000\nTiempo del filtro: 0.000012345\n", ("\t\t0.000\n", 0.000012345)),
            # Whatever follows the time line (another report line) is left in place.
            ("\t\t1.500Tiempo del filtro: 1.500000001\nPartes: x\n", ("\t\t1.500Partes: x\n", 1.500000001)),
            ("\t\t0.002", "no filter time"),
            ("\t\t0.002Tiempo del filtro: 0.0023\n", "malformed filter time"),
            ("\t\t0.002Tiempo del filtro: 2.3e-3\n", "malformed filter time"),
            ("\t\t0.002Tiempo del filtro: \n", "malformed filter time"),
            ("\t\t0.002Tiempo del filtro: 0.002x45678\n", "malformed filter time"),
            ("Tiempo del filtro: 0.002345678\nTiempo del filtro: 0.002345678\n", "malformed filter time"),
        ]
        for printed, expected in cases:
            with self.subTest(printed=printed):
                if isinstance(expected, tuple):
                    self.assertEqual(split_time("p", printed), expected)
                else:
                    with self.assertRaisesRegex(SweepError, f"^p printed (a )?{expected}"):
                        split_time("p", printed)

    def test_the_parts_are_read_by_the_words_and_in_the_order_of_the_builds_table(self):
        table = {"parts": [{"name": "serial", "word": "secuencial"}, {"name": "work", "word": "trabajo"}]}
        cases = [
            ("\t\t0.010Partes del filtro: secuencial=0.001000000 trabajo=0.009000000\n",
             ("\t\t0.010", {"serial": 0.001, "work": 0.009})),
            # A part of another table, a part left out, or the table's parts in another order.
            ("Partes del filtro: secuencial=0.001000000 cerrojo=0.000000000 trabajo=0.009000000\n", "no parts"),
            ("Partes del filtro: secuencial=0.010000000\n", "no parts"),
            ("Partes del filtro: trabajo=0.009000000 secuencial=0.001000000\n", "no parts"),
            ("Partes del filtro: secuencial=0.001 trabajo=0.009000000\n", "no parts"),
            ("Partes del filtro: secuencial=0.000000000 trabajo=0.001000000\n", "parts that add up to 0.001000000 s"),
            ("Partes del filtro: secuencial=0.005000000 trabajo=0.006000000\n", "parts that add up to 0.011000000 s"),
        ]
        for printed, expected in cases:
            with self.subTest(printed=printed):
                if isinstance(expected, tuple):
                    self.assertEqual(split_parts("p", printed, 0.010, table), expected)
                else:
                    with self.assertRaisesRegex(SweepError, f"^p printed {expected}"):
                        split_parts("p", printed, 0.010, table)
        with self.assertRaisesRegex(SweepError, r'\(not "Partes del filtro: secuencial=S trabajo=S" before'):
            split_parts("p", "", 0.010, table)

    def test_the_time_taken_is_read_per_processor_where_the_build_measures_it(self):
        measures = {"reports_taken": True}
        cases = [
            # The most of the threads on a processor; the rest of the output as it was.
            (measures, "\t\t0.010Tiempo del filtro: 0.010000000\nTiempo tomado por otros: cpu3=0.001000000 "
                       "cpu3=0.002000000 cpu12=0.000000000\nHilos", ("\t\t0.010Tiempo del filtro: 0.010000000\nHilos",
                                                                     {"3": 0.002, "12": 0.0})),
            (measures, "\t\t0.010Tiempo tomado por otros:\n", ("\t\t0.010", {})),  # a kernel without the clocks
            ({}, "\t\t0.010", ("\t\t0.010", None)),  # a build from before
            ({"reports_taken": False}, "\t\t0.010", ("\t\t0.010", None)),
            (measures, "\t\t0.010", "no line"),
            (measures, "Tiempo tomado por otros: cpu3=0.001\n", "no line"),
            (measures, "Tiempo tomado por otros: 3=0.001000000\n", "no line"),
            (measures, "Tiempo tomado por otros:\nTiempo tomado por otros:\n", "more than one line"),
        ]
        for record, printed, expected in cases:
            with self.subTest(printed=printed):
                if isinstance(expected, tuple):
                    self.assertEqual(taken.split_taken("p", printed, record, SweepError), expected)
                else:
                    with self.assertRaisesRegex(SweepError, f"^p printed {expected} of time taken by others"):
                        taken.split_taken("p", printed, record, SweepError)

    def test_a_run_that_lost_more_than_2_percent_of_its_call_is_disturbed_and_so_is_its_cell(self):
        def run(seconds, **taken_by_cpu):
            return {"seconds": seconds, "taken": {cpu.removeprefix("cpu"): lost for cpu, lost in taken_by_cpu.items()}}

        cases = [
            ("nothing measured", [{"seconds": 0.1}], None),
            ("nothing lost", [run(0.1, cpu0=0.0, cpu1=0.0)], None),
            ("2 % exactly: not more", [run(0.1, cpu0=0.002, cpu1=0.002)], None),
            ("one thread's 3 %", [run(0.1, cpu0=0.0, cpu3=0.003), run(0.1, cpu0=0.0, cpu3=0.0)],
             {"runs": 1, "of": 2, "share": 0.03, "cores": ["3"]}),
            # Each thread's own share counts, not their sum; the cores of every disturbed run, in order.
            ("1.5 % each of two threads", [run(0.1, cpu0=0.0015, cpu1=0.0015)], None),
            ("two runs, other cores", [run(0.2, cpu11=0.1, cpu2=0.0), run(0.1, cpu2=0.01, cpu11=0.0)],
             {"runs": 2, "of": 2, "share": 0.5, "cores": ["2", "11"]}),
        ]
        for name, runs, expected in cases:
            with self.subTest(name):
                found = taken.disturbance(runs)
                if expected is None:
                    self.assertIsNone(found)
                else:
                    self.assertEqual({**found, "share": round(found["share"], 9)}, expected)

    def test_a_team_smaller_than_asked_is_named_before_what_the_runtime_said_of_it(self):
        class Result:
            def __init__(self, status, out, err):
                self.returncode, self.stdout, self.stderr = status, out.encode(), err.encode()

        warning = "OMP: Warning #96: Cannot form a team with 2 threads, using 1 instead.\n"
        cases = [
            (Result(0, "0.5\nHilos por region: 2\n", ""), None),
            (Result(0, "0.5\nHilos por region: 1\n", warning),
             "^p ran its regions with 1 thread instead of 2; the OpenMP runtime said on standard error "
             "'OMP: Warning #96: Cannot form a team"),
            (Result(0, "0.5\nHilos por region: 1\n", ""), "^p ran its regions with 1 thread instead of 2$"),
            (Result(0, "0.5\nHilos por region: 2\n", "a warning\n"), "^p wrote on standard error: 'a warning"),
            (Result(3, "0.5\n", warning), "^p exited with status 3"),
            (Result(-9, "", ""), "^p was killed by signal 9"),
            (Result(0, "0.5\n", ""), "^p printed an unexpected output, not ending with its team size"),
        ]
        for result, message in cases:
            with self.subTest(message=message):
                if message is None:
                    self.assertEqual(check_run("p", result, 2), "0.5\n")
                else:
                    with self.assertRaisesRegex(SweepError, message):
                        check_run("p", result, 2)


    def test_a_differing_picture_is_named_by_its_header_or_its_first_differing_pixel(self):
        expected = b"P3\n3 2\n255\n" + b" ".join(str(n).encode() for n in range(18)) + b"\n"
        cases = [
            (expected.replace(b"3 2", b"2 3"), "its header reads 'P3 2 3 255' instead of 'P3 3 2 255'"),
            (expected.replace(b" 13 ", b" 99 "), "first differing pixel at row 1, column 1: (12, 99, 14) instead of "
                                                 "(12, 13, 14)"),
            (expected[:expected.index(b" 15")], "first differing pixel at row 1, column 2: missing instead of "
                                                "(15, 16, 17)"),
            (expected.replace(b" ", b"\n"), "its pixels are right but the spacing of its text differs"),
        ]
        for got, message in cases:
            with self.subTest(message):
                self.assertEqual(describe_difference(got, expected), message)


# A run of the middle version at two threads as a program of this checkout prints it, instrumented.
GOOD_RUN = ("\t\t0.041Tiempo del filtro: 0.040697513\nPartes del filtro: secuencial=0.000070125 "
            "regiones=0.040469441 cerrojo=0.000000526 desequilibrio=0.000015125 trabajo=0.000141326\n"
            "Hilos por region: 2\n")
PICTURE = "P3\n4 3\n255\n" + " ".join(str(sample) for sample in range(36)) + "\n"
PARTS = [{"name": name, "word": word} for name, word in (("serial", "secuencial"), ("regions", "regiones"),
                                                         ("lock", "cerrojo"), ("imbalance", "desequilibrio"),
                                                         ("work", "trabajo"))]


def fake_build(folder, printed, status=0, errors="", picture=PICTURE, faulty="*"):
    """A build whose smooth2, on its runs that the shell pattern faulty matches (counted from 1),
    prints what it is given (its parts line only when asked), writes picture and exits with status;
    on the others it runs as GOOD_RUN. The other programs are never run."""
    (folder / "bin").mkdir()
    program = folder / "bin" / "smooth2"
    program.write_text(
        "#!/bin/sh\n"
        "run=$(($(cat runs 2>/dev/null || echo 0) + 1)); echo $run > runs\n"
        f"out={shlex.quote(GOOD_RUN)} status=0 picture={shlex.quote(PICTURE)}\n"
        f"case $run in {faulty}) out={shlex.quote(printed)} status={status} picture={shlex.quote(picture)}\n"
        f"  printf %s {shlex.quote(errors)} >&2 ;; esac\n"
        "[ -n \"$SMOOTHING_REPORT_PARTS\" ] || out=$(printf '%s.' \"$out\" | sed '/^Partes del filtro: /d')\n"
        f"printf %s \"$picture\" > {OUTPUT_NAME}\nprintf %s \"${{out%.}}\"\nexit $status\n")
    program.chmod(0o755)
    programs = [{"name": f"smooth{version}", "version": version, "path": str(folder / "bin" / f"smooth{version}")}
                for version in (1, 2, 3)]
    record = {"header": "H", "row_start": "Numero de hilos: ", "cell_start": "\t\t", "cell_decimals": 3,
              "programs": programs, "parts": PARTS, "tools": {}}
    return Build("fake", folder, record)


class FailedRuns(unittest.TestCase):
    def test_a_failed_check_names_the_program_thread_count_build_series_and_run(self):
        where = r"^smooth2 at 2 threads \(fake, chosen picture, repetition 1/1\)"
        instrumented = r"^smooth2 at 2 threads \(fake, chosen picture, instrumented run 1/1\)"
        spoilt = PICTURE.replace(" 34 ", " 35 ")  # row 2, column 3: its green
        short = re.sub(r"=(\d+\.\d+)", lambda part: f"={float(part[1]) / 10:.9f}", GOOD_RUN)
        # (name, how the run goes wrong, whether it is instrumented, the message or None where it
        # passes, and the runs it takes): the first run of each is the series' reference picture.
        cases = [
            ("picture", {"printed": GOOD_RUN, "picture": spoilt, "faulty": "2"}, False,
             where + r" wrote a picture that differs from the reference run's: first differing pixel at row 2, "
                     r"column 3", 2),
            ("status", {"printed": GOOD_RUN, "status": 3}, False, where + r" exited with status 3", 1),
            ("shape", {"printed": GOOD_RUN.replace("0.041", "0.041\n")}, False,
             where + r" printed an unexpected output", 1),
            ("stderr", {"printed": GOOD_RUN, "errors": "libgomp: a warning\n"}, False,
             where + r" wrote on standard error: 'libgomp: a warning\\n'", 1),
            ("no time", {"printed": re.sub(r"Tiempo del filtro: .*\n", "", GOOD_RUN)}, False,
             where + r" printed no filter time \(", 1),
            ("other time", {"printed": GOOD_RUN.replace("Tiempo del filtro: 0", "Tiempo del filtro: 7")}, False,
             where + r" printed a cell of 0\.041 s but a filter time of 7\.\d{9} s", 1),
            ("spoilt parts", {"printed": GOOD_RUN.replace(" cerrojo=", " candado=")}, True,
             instrumented + r" printed no parts, or spoilt ones \(not \"Partes del filtro: secuencial=S", 1),
            ("parts beyond the time", {"printed": re.sub(r"trabajo=\d+", "trabajo=9", GOOD_RUN)}, True,
             instrumented + r" printed parts that add up to 9\.\d{9} s but a filter time of", 1),
            ("parts short of the time", {"printed": short}, True,
             instrumented + r" printed parts that add up to 0\.\d{9} s but a filter time of", 3),
            # One that lost its core outside the call runs again.
            ("parts short once", {"printed": short, "faulty": "1"}, True, None, 2),
        ]
        for name, fault, measures_parts, message, runs in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                root = Path(root)
                build = fake_build(root, **fault)
                (root / INPUT_NAME).write_text(PICTURE)
                runner = Runner({}, root, root / "out")
                runner.add_series(0, build, Series("chosen", Picture(root / INPUT_NAME, 4, 3, "test"), ("smooth2",)))
                workdir = runner.workdirs[build.label, "chosen"]
                if fault.get("faulty") == "2":
                    runner.run(Step(build, "chosen", "smooth2", 2, 0, "reference picture"))
                round_name = "instrumented run 1/1" if measures_parts else "repetition 1/1"
                step = Step(build, "chosen", "smooth2", 2, 1, round_name, measures_parts=measures_parts)
                if message is None:
                    seconds, cell, parts, _ = runner.run(step)
                    self.assertEqual((seconds, cell), (0.040697513, "0.041"))
                    self.assertEqual(list(parts), [part["name"] for part in PARTS])
                else:
                    with self.assertRaisesRegex(SweepError, message):
                        runner.run(step)
                self.assertEqual(int((workdir / "runs").read_text()), runs)


class TimeLeft(unittest.TestCase):
    def test_a_step_takes_its_programs_mean_else_every_steps(self):
        durations = Durations()
        self.assertEqual(durations.guess(step("s", "smooth3", 1)), 0.0)
        for one, wall in ((step("s", "smooth3", 1), 1.0), (step("s", "smooth3", 1), 3.0),
                          (step("s", "smooth3", 2), 0.5), (step("plain", "region-cost", 1), 0.25)):
            durations.add(one, wall)
        cases = [(step("s", "smooth3", 4), 4.5 / 3), (step("other", "smooth3", 1), 4.75 / 4),
                 (step("plain", "region-cost", 8), 0.25), (step("s", "smooth4", 1), 4.75 / 4)]
        for one, expected in cases:
            with self.subTest(series=one.series, program=one.program, threads=one.threads):
                self.assertAlmostEqual(durations.guess(one), expected)

    def test_after_the_warm_up_the_time_left_is_exact_for_programs_of_one_time_each(self):
        # Every run wide: an adaptive cell stops at its most runs or once its 5 s are spent (smooth1
        # at its least 6, smooth3 at 17, smooth4 at 20), which the estimate foresees from its time.
        walls = {"smooth1": 2.0, "smooth3": 0.3, "smooth4": 0.01, "region-cost": 0.25}
        for repetitions in (Repetitions(3), Repetitions()):
            with self.subTest(adaptive=repetitions.adaptive):
                rounds = [[step("s", name, threads) for name in ("smooth1", "smooth3", "smooth4")]
                          + [step("plain", "region-cost", threads)] for threads in (1, 2, 4)]
                plan = Plan([one for one in rounds[0]], rounds, repetitions)
                durations, lefts, spent = Durations(), [], []
                for one in plan.walk():
                    durations.add(one, walls[one.program])
                    if one.repetition:
                        plan.record(one, walls[one.program], (0.1, 0.2)[one.repetition % 2])
                    spent.append(walls[one.program])
                    lefts.append(plan.seconds_left(durations.guess))
                self.assertEqual(len(plan), len(spent))
                for index in range(len(plan.first) - 1, len(spent)):
                    self.assertAlmostEqual(lefts[index], sum(spent[index + 1:]), msg=index)


class Lazy(unittest.TestCase):
    def test_a_plan_counts_and_makes_its_steps_as_they_run(self):
        rounds = [[step("s", "smooth4", threads), step("plain", "region-cost", threads)] for threads in (1, 2)]
        plan = Plan([step("s", "smooth4", 1)], rounds, Repetitions(10**8))
        self.assertEqual(len(plan), 1 + 4 * 10**8)
        first = list(itertools.islice(plan.walk(), 4))
        self.assertEqual([(one.program, one.threads, one.repetition, one.round_name) for one in first],
                         [("smooth4", 1, 0, ""), ("smooth4", 1, 1, "repetition 1/100000000"),
                          ("region-cost", 1, 1, "repetition 1/100000000"),
                          ("smooth4", 1, 2, "repetition 2/100000000")])


def alternating(low, high):
    return lambda run: (low, high)[run % 2]


def after(count, first, then):
    return lambda run: first(run) if run < count else then(run)


def constant(seconds):
    return lambda run: seconds


class Stopping(unittest.TestCase):
    """Adaptive repetitions: at least 6 runs, for a 95 % interval of the median; then more until
    its half-width is within 2 % of the median, or 20 runs, or 5 s of the cell's whole runs."""

    def walk_cells(self, repetitions, cells, counts=(1,), disturbed=frozenset()):
        """Walks a plan of these cells (name -> (printed time of run n, whole-run seconds)) at each
        thread count, recording every run, those numbered in disturbed as disturbed; returns the steps
        walked, as (name, threads, repetition)."""
        rounds = [[step("s", name, threads) for name in cells] for threads in counts]
        plan = Plan([], rounds, repetitions)
        walked = []
        for one in plan.walk():
            printed, wall = cells[one.program]
            walked.append((one.program, one.threads, one.repetition))
            plan.record(one, wall, printed(one.repetition - 1), one.repetition in disturbed)
        return walked

    def test_each_cell_stops_at_the_first_run_its_rule_allows(self):
        # (printed times by run, whole-run seconds, repetitions): the runs the cell gets. Narrow is the
        # median's 98 % interval within 2 %, which 7 runs are the fewest to have.
        cases = {
            "steady: narrow at the fewest runs of a 98 % interval": (constant(0.100), 0.1, Repetitions(), 7),
            "half-width 1.96 %: narrow": (alternating(0.100, 0.104), 0.1, Repetitions(), 7),
            "steady, more runs asked for a comparison of many cells": (constant(0.100), 0.1, Repetitions(least=8), 8),
            "half-width 2.44 %, quick runs: the most runs": (alternating(0.100, 0.105), 0.01, Repetitions(), 20),
            "wide, 1 s runs: 5 s spent, but the least runs first": (alternating(1.0, 2.0), 1.0, Repetitions(), 6),
            "wide, 0.4 s runs: 5 s spent after 13": (alternating(0.1, 0.2), 0.4, Repetitions(), 13),
            "one slow run of six: narrow once the interval drops it, at 11": (
                after(5, constant(0.1), after(6, constant(0.3), constant(0.1))), 0.1, Repetitions(), 11),
            "three slow of six, then steady: narrow at 17": (
                after(6, alternating(1.0, 1.5), constant(1.0)), 0.01, Repetitions(), 17),
            "0.000 printed: a median of 0 is never narrow": (constant(0.0), 0.005, Repetitions(), 20),
            "a fixed count, however wide": (alternating(0.1, 0.2), 0.1, Repetitions(3), 3),
            "a fixed count, however narrow": (constant(0.1), 0.1, Repetitions(8), 8),
            # A run that others disturbed keeps its cell running to its budget, however narrow.
            "steady, its third run disturbed: the most runs": (constant(0.100), 0.1, Repetitions(), 20, {3}),
            "steady, its third run disturbed, 0.4 s runs: 5 s spent after 13": (
                constant(0.100), 0.4, Repetitions(), 13, {3}),
            "steady, a disturbed run at a fixed count": (constant(0.1), 0.1, Repetitions(8), 8, {1}),
        }
        for name, (printed, wall, repetitions, runs, *disturbed) in cases.items():
            with self.subTest(name):
                walked = self.walk_cells(repetitions, {"smooth3": (printed, wall)}, disturbed=set(*disturbed))
                self.assertEqual([repetition for _, _, repetition in walked], list(range(1, runs + 1)))

    def test_an_empty_regions_timings_stop_at_the_least_runs(self):
        plan = Plan([], [[step("plain", "region-cost", 1)]], Repetitions())
        walked = []
        for one in plan.walk():
            walked.append(one)
            plan.record(one, 0.01, 1e-6 * (1 + one.repetition % 2))
        self.assertEqual(len(walked), 6)

    def test_a_finished_cell_drops_out_of_the_later_rounds(self):
        cells = {"steady": (constant(0.1), 0.1), "wide": (alternating(0.1, 0.2), 0.1),
                 "slow": (alternating(0.1, 0.2), 1.0)}
        walked = self.walk_cells(Repetitions(), cells, counts=(1, 2))
        for threads in (1, 2):
            rounds = {}
            for name, count, repetition in walked:
                if count == threads:
                    rounds.setdefault(repetition, []).append(name)
            self.assertEqual(rounds, {**{run: ["steady", "wide", "slow"] for run in range(1, 7)},
                                      7: ["steady", "wide"], **{run: ["wide"] for run in range(8, 21)}})
        # Each thread count's rounds are done before the next count's begin.
        self.assertEqual([count for _, count, _ in walked], sorted(count for _, count, _ in walked))

    def test_what_is_left_is_at_most_the_cells_budgets_and_exactly_them_when_none_narrows(self):
        # Whole runs of constant length: a wide cell runs max(6, ceil(5 s / run)) times, at most 20;
        # before any cell has finished the estimate counts every cell as wide, so a cell that
        # narrows leaves less than it says; later it expects what the finished cells took.
        for narrows in (False, True):
            with self.subTest(narrows=narrows):
                walls = {"p1": 0.3, "p2": 1.5, "p3": 0.01}
                printed = constant(0.1) if narrows else alternating(0.1, 0.2)
                rounds = [[step("s", name, threads) for name in walls] for threads in (1, 2)]
                plan = Plan([step("s", "p1", 1)], rounds, Repetitions())
                guess = lambda one: walls[one.program]  # noqa: E731
                lefts, spent = [], []
                for one in plan.walk():
                    if one.repetition:
                        plan.record(one, walls[one.program], printed(one.repetition))
                    spent.append(walls[one.program])
                    lefts.append(plan.seconds_left(guess))
                actual = [sum(spent[index + 1:]) for index in range(len(spent))]
                for index, (estimate, rest) in enumerate(zip(lefts, actual)):
                    if narrows:
                        self.assertGreaterEqual(estimate, rest - 1e-9, index)
                    else:
                        self.assertAlmostEqual(estimate, rest, msg=index)
                self.assertEqual(len(plan), len(spent))

    def test_compared_cells_run_as_often_and_stop_together_on_all_their_runs(self):
        # Two builds' cells of one program, run in turn in each round: (build -> (printed time of run
        # n, whole-run seconds)), the runs each gets: until the median's 98 % interval of all their runs
        # is within 2 %, or the most runs, or 5 s a cell of their whole runs.
        cases = {
            "steady beside ±10 % by turns: narrow together once the middle of their 28 runs is steady, at 14":
                ({"new": (constant(0.1), 0.01), "old": (alternating(0.09, 0.11), 0.01)}, 14),
            "alike: narrow together at 6, whose 12 runs have a 98 % interval where 6 alone have none":
                ({"new": (constant(0.1), 0.01), "old": (constant(0.1), 0.01)}, 6),
            "10 % apart: never narrow together, so the most runs":
                ({"new": (constant(0.1), 0.01), "old": (constant(0.11), 0.01)}, 20),
            "the time of both: 0.5 s and 0.3 s runs spend 2 x 5 s after 13":
                ({"new": (alternating(0.1, 0.2), 0.5), "old": (alternating(0.1, 0.2), 0.3)}, 13),
        }
        for name, (builds, runs) in cases.items():
            with self.subTest(name):
                steps = [Step(Build(label, Path(label)), "s", "smooth3", 1, 0, "") for label in builds]
                plan = Plan([], [steps], Repetitions())
                walked = []
                for one in plan.walk():
                    printed, wall = builds[one.build.label]
                    walked.append(one.build.label)
                    plan.record(one, wall, printed(one.repetition - 1))
                self.assertEqual(walked, list(builds) * runs)

    def test_cells_of_one_build_are_not_compared_and_stop_on_their_own(self):
        walked = self.walk_cells(Repetitions(), {"steady": (constant(0.1), 0.01), "wide": (alternating(0.1, 0.2), 0.01)})
        self.assertEqual([sum(name == one for one, _, _ in walked) for name in ("steady", "wide")], [7, 20])


if __name__ == "__main__":
    unittest.main()
