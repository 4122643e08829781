"""Tests of the sweep tools' package on two small hand-made result folders, one/ and two/: smooth3
and smooth4 on a 6 x 4 picture at 1 and 2 threads, two repetitions each, with the region costs;
two/ is another host whose times are twice one/'s.

Usage: sweeplib_test.py [unittest arguments]
"""

import contextlib
import io
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path
from unittest import mock

HERE = Path(__file__).resolve().parent
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, str(HERE.parent.parent / "tools"))
from sweeplib import results  # noqa: E402
from sweeplib.report import console, gnuplot, markdown  # noqa: E402
from sweeplib.report.content import Report  # noqa: E402

ONE, TWO = HERE / "one", HERE / "two"
REPORT_TOOL = HERE.parent.parent / "tools" / "sweep-report"
HEADER = "                   \t\tVersion3\tVersion4"


def report_of(*folders):
    return Report(list(folders), [results.load_result(folder) for folder in folders])


def run_report(*arguments, **popen):
    return subprocess.run([sys.executable, REPORT_TOOL, *map(str, arguments)], capture_output=True, text=True,
                          **popen)


def fake_gnuplot(folder, script):
    """A gnuplot command in folder, a shell script, and the environment that finds it first."""
    folder.mkdir(exist_ok=True)
    (folder / "gnuplot").write_text("#!/bin/sh\n" + script)
    (folder / "gnuplot").chmod(0o755)
    return dict(os.environ, PATH=f"{folder}:{os.environ['PATH']}")


# Writes a truncated picture under the first name it was told, then fails.
FAILING_GNUPLOT = ("name=$(sed -n \"s/^set output '\\(.*\\)'$/\\1/p\" | head -n 1)\n"
                   "printf x > \"$name\"\necho 'gnuplot: out of luck' >&2\nexit 1\n")


def spoil(path, key, value):
    """Sets the field at path (keys and indexes) of a result to value."""
    def change(result):
        holder = result
        for step in path:
            holder = holder[step]
        holder[key] = value
    return change


class Scratch(unittest.TestCase):
    def setUp(self):
        self.root = Path(tempfile.mkdtemp(prefix="sweeplib-test-"))
        self.addCleanup(shutil.rmtree, self.root)

    def changed_copy(self, folder, name, change):
        """A copy of folder whose result.json went through change."""
        copy = self.root / name
        shutil.copytree(folder, copy)
        result = json.loads((copy / results.RESULT_NAME).read_text())
        change(result)
        (copy / results.RESULT_NAME).write_text(json.dumps(result))
        return copy


class Results(Scratch):
    def test_loads_a_result_folder_and_refuses_what_isnt_one_naming_why(self):
        self.assertEqual(results.load_result(ONE)["machine"]["host"], "alpha")

        def older(result):
            del result["builds"][0]["record"]["programs"][1]["shared_loop"]

        spoilt = self.root / "spoilt"
        spoilt.mkdir()
        (spoilt / results.RESULT_NAME).write_text("{")
        cases = [
            (self.root / "none", "no result.json in .*: not a sweep result folder"),
            (spoilt, "result.json is not a sweep result"),
            (self.changed_copy(ONE, "format", lambda result: result.update(format=2)),
             "has result format 2; this report reads format 1"),
            (self.changed_copy(ONE, "older", older), "the build record of b lacks programs' shared_loop"),
        ]
        for folder, message in cases:
            with self.subTest(folder=folder.name):
                with self.assertRaisesRegex(results.ResultError, message):
                    results.load_result(folder)

    def test_refuses_fields_that_hold_nonsense_naming_the_field(self):
        def two_series(result):
            result["series"].append(dict(result["series"][0]))

        cases = [
            (spoil(["runs", 0], "seconds", -1), r"runs\[0\]\.seconds is -1, not a time in seconds"),
            (spoil(["runs", 0], "seconds", float("nan")), r"runs\[0\]\.seconds is NaN, not a time"),
            (spoil(["runs", 0], "seconds", float("inf")), r"runs\[0\]\.seconds is Infinity, not a time"),
            (spoil(["runs", 1], "seconds", "0.2"), r"runs\[1\]\.seconds is \"0\.2\", not a time"),
            (spoil(["runs", 2], "threads", 0), r"runs\[2\]\.threads is 0, not a whole number from 1"),
            (spoil(["runs", 0], "threads", True), r"runs\[0\]\.threads is true, not a whole number"),
            (spoil(["runs", 0], "program", "smooth9"),
             r"runs\[0\]\.program is \"smooth9\", not one of the bundled series' programs \(smooth3, smooth4\)"),
            (spoil(["runs", 0], "series", "large"), r"runs\[0\]\.series is \"large\", not one of the series "
                                                    r"\(bundled\)"),
            (spoil(["runs", 0], "build", "other"), r"runs\[0\]\.build is \"other\", not one of the builds \(b\)"),
            (spoil(["region_costs", 1], "seconds", float("nan")), r"region_costs\[1\]\.seconds is NaN"),
            (spoil(["series", 0, "programs"], 0, "smooth9"),
             r"series\[0\]\.programs\[0\] is \"smooth9\", not one of the builds' programs"),
            (spoil(["series", 0, "picture"], "rows", "4"), r"series\[0\]\.picture\.rows is \"4\", not a whole"),
            (spoil(["series", 0, "picture"], "rows", 10**9),
             r"series\[0\]\.picture is 6 x 1000000000 pixels, over the programs' limit"),
            (two_series, r"series\[1\]\.name is \"bundled\", not a name of its own \(it repeats\)"),
            (spoil(["options", "threads"], 0, 0), r"options\.threads\[0\] is 0, not a whole number"),
            (spoil(["machine"], "load_average", None), r"machine\.load_average is null, not an object"),
            (spoil(["builds", 0, "record"], "passes", "5"), r"builds\[0\]\.record\.passes is \"5\""),
            (spoil([], "runs", {}), r"runs is \{\}, not a list"),
        ]
        for number, (change, message) in enumerate(cases):
            with self.subTest(message=message):
                folder = self.changed_copy(ONE, f"case{number}", change)
                with self.assertRaisesRegex(results.ResultError, f"^{folder / results.RESULT_NAME}: {message}"):
                    results.load_result(folder)

    def test_writes_runs_csv_and_result_json_that_read_back(self):
        result = results.load_result(ONE)
        output = self.root / "new" / "folder"
        results.write_result_files(output, result)
        self.assertEqual((output / results.RUNS_NAME).read_text(), (ONE / results.RUNS_NAME).read_text())
        self.assertEqual(results.load_result(output), result)

    def test_a_failed_write_names_the_file_and_leaves_the_old_one_and_no_temporary(self):
        target = self.root / "kept.txt"
        target.write_text("old")
        (self.root / "blocked").mkdir()
        with self.assertRaisesRegex(results.ResultError, "cannot write .*blocked: "):
            results.write_atomically(self.root / "blocked", "new")
        self.assertEqual(target.read_text(), "old")
        self.assertEqual(sorted(path.name for path in self.root.iterdir()), ["blocked", "kept.txt"])

    def test_an_output_folder_under_a_file_is_refused_before_anything_is_made(self):
        a_file = self.root / "a-file"
        a_file.write_text("")
        with self.assertRaisesRegex(results.ResultError, f"cannot use {a_file / 'out'} for the results: "
                                                         f"{a_file} is a file"):
            results.check_output_folder(a_file / "out")


class Content(Scratch):
    def test_one_folders_cells_hold_their_medians_and_expected_times(self):
        report = report_of(ONE)
        (block,) = report.blocks
        rows = {(row["entry"]["name"], row["threads"]): row for row in report.rows(block)}
        self.assertEqual(sorted(rows), [("smooth3", 1), ("smooth3", 2), ("smooth4", 1), ("smooth4", 2)])
        self.assertAlmostEqual(rows["smooth3", 2]["median"], 0.120)
        self.assertAlmostEqual(rows["smooth3", 2]["one_thread"], 0.210)
        # smooth3: 5 passes of 4 regions at the median 5 us; the one-thread time less its 20 regions at
        # 2 us, and the busiest of 2 threads takes 3 of the 6 columns.
        model = rows["smooth3", 2]["model"]
        self.assertEqual(model["regions"], 20)
        self.assertAlmostEqual(model["regions_time"], 20 * 5e-6)
        self.assertAlmostEqual(model["work"], (0.210 - 20 * 2e-6) / 2)
        self.assertAlmostEqual(rows["smooth4", 2]["model"]["expected"], 5 * 5e-6 + (0.160 - 5 * 2e-6) / 2)

    def test_the_table_has_the_programs_own_format_and_a_dash_where_a_program_did_not_run(self):
        self.assertEqual(report_of(ONE).table_lines(report_of(ONE).blocks[0]),
                         [HEADER, "Numero de hilos: 1\t\t0.210\t\t0.160", "Numero de hilos: 2\t\t0.120\t\t0.080"])

        def without_smooth4_at_two_threads(result):
            result["runs"] = [run for run in result["runs"] if (run["program"], run["threads"]) != ("smooth4", 2)]

        report = report_of(self.changed_copy(ONE, "fewer", without_smooth4_at_two_threads))
        self.assertEqual(report.table_lines(report.blocks[0])[2], "Numero de hilos: 2\t\t0.120\t\t-")

    def test_cells_under_a_tenth_of_a_second_are_warned_of_with_their_rounding_error(self):
        report = report_of(ONE)
        self.assertEqual(report.short_cell_warnings(report.blocks[0]),
                         ["warning: Version4 (b, bundled) is under 0.100 s at 2 threads: three decimals "
                          "leave up to 1 % rounding error"])

    def test_folders_are_named_by_host_and_by_folder_where_hosts_repeat(self):
        self.assertEqual(report_of(ONE, TWO).names, ["alpha", "beta"])
        same_host = self.changed_copy(TWO, "again", lambda result: result["machine"].update(host="alpha"))
        self.assertEqual(report_of(ONE, same_host).names, ["one", "again"])

    def test_a_series_on_different_pictures_stays_out_of_the_comparison(self):
        other = self.changed_copy(TWO, "other", lambda result: result["series"][0]["picture"].update(
            sha256="cd" * 32, cols=8))
        with self.assertRaisesRegex(results.ResultError, "nothing to compare in .*: the bundled series ran on "
                                                         "different pictures"):
            report_of(ONE, other)

        def with_large(sha256, cols):
            def change(result):
                result["series"].append({**result["series"][0], "name": "large", "picture": {
                    **result["series"][0]["picture"], "sha256": sha256, "cols": cols}})
                result["runs"] += [{**run, "series": "large"} for run in result["runs"]]
            return change

        first = self.changed_copy(ONE, "first", with_large("01" * 32, 30))
        second = self.changed_copy(TWO, "second", with_large("02" * 32, 40))
        report = report_of(first, second)
        self.assertEqual([block["series"]["name"] for block in report.compared], ["bundled", "bundled"])
        self.assertEqual(report.not_compared_line(), f"not compared: the large series ran on different "
                                                     f"pictures ({first} 30 x 4, {second} 40 x 4)")


    def test_series_on_the_same_picture_compare_whatever_their_names(self):
        def renamed(name, sha256=None):
            def change(result):
                result["series"][0]["name"] = name
                if sha256:
                    result["series"][0]["picture"]["sha256"] = sha256
                for run in result["runs"]:
                    run["series"] = name
            return change

        def plus_chosen(result):
            renamed("bundled", "cd" * 32)(result)
            result["series"].append({**result["series"][0], "name": "chosen",
                                     "picture": {**result["series"][0]["picture"], "sha256": "ab" * 32}})
            result["runs"] += [{**run, "series": "chosen"} for run in result["runs"]]

        chosen = self.changed_copy(TWO, "chosen", renamed("chosen"))
        report = report_of(ONE, chosen)
        self.assertEqual([(block["label"], block["series"]["name"]) for block in report.compared],
                         [("alpha b", "bundled"), ("beta b", "chosen")])
        self.assertEqual(report.uncompared, {})
        summary = markdown.summary(report)
        self.assertIn("| bundled / chosen | Version4 | 2 | 0.080 | 0.160 |", summary)
        self.assertNotIn("not compared", summary)
        _, script = gnuplot.plot_files(report, "p.png", "p.svg")
        self.assertIn("title 'Version4 (beta b, chosen)'", script)

        # A folder with the bundled series on another picture and the first folder's picture chosen.
        both = self.changed_copy(TWO, "both", plus_chosen)
        report = report_of(ONE, both)
        self.assertEqual([(block["label"], block["series"]["name"]) for block in report.compared],
                         [("alpha b", "bundled"), ("beta b", "chosen")])
        self.assertEqual(report.not_compared_line(), f"not compared: the bundled series ran on different "
                                                     f"pictures ({ONE} 6 x 4, sha256 abababababab, {both} 6 x 4, "
                                                     "sha256 cdcdcdcdcdcd)")

        elsewhere = self.changed_copy(TWO, "elsewhere", renamed("chosen", "cd" * 32))
        with self.assertRaisesRegex(results.ResultError, f"^nothing to compare in {ONE}, {elsewhere}: they ran "
                                                         "no series on the same picture; give every sweep"):
            report_of(ONE, elsewhere)

    def test_a_build_record_the_model_cant_evaluate_is_named_with_its_folder(self):
        program = ["builds", 0, "record", "programs", 0]
        cases = [spoil(program, "regions_per_pass", "__import__('os')"),
                 spoil(program, "regions_per_pass", "-" * 200000 + "rows"),
                 spoil(program, "regions_per_pass", "(" * 200000 + "rows" + ")" * 200000),
                 spoil(program, "shared_loop", "diagonals")]
        for number, change in enumerate(cases):
            with self.subTest(case=number):
                folder = self.changed_copy(ONE, f"record{number}", change)
                report = report_of(folder)
                with self.assertRaisesRegex(results.ResultError, f"^{folder}: the build record of b: "):
                    report.rows(report.blocks[0])


class Console(Scratch):
    def printed(self, report):
        with contextlib.redirect_stdout(io.StringIO()) as out:
            console.print_tables(report)
        return out.getvalue()

    def test_one_folder_prints_its_table_and_warnings_untitled(self):
        self.assertEqual(self.printed(report_of(ONE)).splitlines(), [
            HEADER, "Numero de hilos: 1\t\t0.210\t\t0.160", "Numero de hilos: 2\t\t0.120\t\t0.080",
            "warning: Version4 (b, bundled) is under 0.100 s at 2 threads: three decimals leave up to 1 % "
            "rounding error"])

    def test_several_folders_title_each_table(self):
        printed = self.printed(report_of(ONE, TWO))
        self.assertIn("\nalpha b, bundled picture 6 x 4:\n" + HEADER + "\n", printed)
        self.assertIn("\nbeta b, bundled picture 6 x 4:\n" + HEADER + "\nNumero de hilos: 1\t\t0.420\t\t0.320\n",
                      printed)

    def test_the_environment_block_names_the_machine_the_run_and_the_build(self):
        lines = console.environment_lines(results.load_result(TWO))
        for line in ("  Processor:     Test CPU", "  Caches:        L2 1 MiB x 2",
                     "  Picture:       bundled: 6 x 4 pixels (width x height), sha256 abababababab, hand-made; "
                     "smooth3, smooth4", "  Load average:  0.50 0.25 0.12 at the start, 0.75 0.50 0.25 at the end "
                     "(1, 5, 15 minutes)", "Build b: /b", "  Compiler:      GNU 12.2.0 (/usr/bin/c++)"):
            self.assertIn(line, lines)

    def test_a_topology_that_was_not_recorded_is_said_so(self):
        folder = self.changed_copy(TWO, "no-topology", spoil(["machine"], "topology", None))
        self.assertIn("  Processor:     unknown: the sweep did not record it",
                      console.environment_lines(results.load_result(folder)))


class Markdown(unittest.TestCase):
    def test_one_folders_summary_explains_every_cell(self):
        summary = markdown.summary(report_of(ONE), no_plot="gnuplot is not installed")
        self.assertIn("```text\nEnvironment\n", summary)
        self.assertIn("| Version3 | 2 | 2 | 0.120 | 0.110 | 0.130 | 1.75 | 87.5 % | 20 | 5.00 | 0.0001 | 0.1050 "
                      "| 0.1051 | 1.14 |", summary)
        self.assertIn("| Version | 2 threads |\n|---|---:|\n| Version3 | 1.14 |\n| Version4 | 1.00 |", summary)
        self.assertIn("| Version3 | smooth3 | 20 | `rows` | plain | output columns |", summary)
        self.assertIn("- warning: Version4 (b, bundled) is under", summary)
        self.assertNotIn("## Medians side by side", summary)
        self.assertNotIn("sweep.png", summary)
        self.assertIn("\nNo plot: gnuplot is not installed.\n", summary)

    def test_several_folders_stand_side_by_side(self):
        summary = markdown.summary(report_of(ONE, TWO))
        self.assertIn("| | alpha | beta |", summary)
        self.assertIn("| Processor | unknown: hwloc is not installed | Test CPU |", summary)
        self.assertIn("| Series | Version | Threads | alpha b | beta b |", summary)
        self.assertIn("| bundled | Version4 | 2 | 0.080 | 0.160 |", summary)
        self.assertIn("![Time, speed-up and where the time goes](sweep.png)", summary)


class Gnuplot(Scratch):
    def test_the_data_holds_each_programs_medians_speed_up_and_where_the_time_goes(self):
        data, script = gnuplot.plot_files(report_of(ONE), "out.png", "out.svg")
        self.assertIn("# b bundled smooth3\n1 0.210 1.0000\n2 0.120 1.7500\n", data)
        self.assertIn("# b bundled smooth4\n1 0.160 1.0000\n2 0.080 2.0000\n", data)
        # Version4 at two threads: 25 us of regions in 80 ms, and the expected 79.995 ms of work cut to
        # what is left of the measured time; Version3: 0.1 ms and 104.98 ms expected in 120 ms.
        self.assertIn('"bundled V4 2" 0.03 99.97 0.00\n', data)
        self.assertIn('"bundled V3 2" 0.08 87.48 12.43\n', data)
        self.assertIn("set output 'out.png'", script)
        self.assertIn("set output 'out.svg'", script)
        self.assertIn("'sweep.dat' index 1 using 1:2 with linespoints lc 4 dt 1 pt 8 title 'Version4'", script)

    def test_several_folders_title_each_line_by_folder_and_quote_it_for_gnuplot(self):
        def quoted(result):
            result["builds"][0]["label"] = "it's"
            for entry in result["runs"] + result["region_costs"]:
                entry["build"] = "it's"

        with tempfile.TemporaryDirectory() as root:
            copy = Path(root) / "quoted"
            shutil.copytree(TWO, copy)
            result = json.loads((copy / results.RESULT_NAME).read_text())
            quoted(result)
            (copy / results.RESULT_NAME).write_text(json.dumps(result))
            _, script = gnuplot.plot_files(report_of(ONE, copy), "p.png", "p.svg")
        self.assertIn("title 'Version3 (alpha b, bundled)'", script)
        self.assertIn("title 'Version3 (beta it''s, bundled)'", script)
        self.assertIn("set key below", script)

    def test_medians_of_zero_are_left_out_and_all_of_them_zero_are_not_drawn(self):
        def zero(threads):
            def change(result):
                for run in result["runs"]:
                    if run["threads"] in threads:
                        run["seconds"] = 0.0
            return change

        data, _ = gnuplot.plot_files(report_of(self.changed_copy(ONE, "some", zero({1}))), "p.png", "p.svg")
        self.assertIn("# b bundled smooth3\n1 ? ?\n2 0.120 ?\n", data)
        # gnuplot is not run: this one would fail.
        env = fake_gnuplot(self.root / "bin", FAILING_GNUPLOT)
        drawn = self.root / "drawn"
        drawn.mkdir()
        with mock.patch.dict(os.environ, PATH=env["PATH"]):
            outcome = gnuplot.draw_plots(report_of(self.changed_copy(ONE, "all", zero({1, 2}))), drawn)
        self.assertEqual(outcome, ("every median is 0.000 s, which the logarithmic time axis can't show", False))
        self.assertEqual(list(drawn.iterdir()), [])

    def test_a_failing_gnuplot_is_reported_and_leaves_no_picture(self):
        env = fake_gnuplot(self.root / "bin", FAILING_GNUPLOT)
        drawn = self.root / "drawn"
        drawn.mkdir()
        with mock.patch.dict(os.environ, PATH=env["PATH"]):
            outcome = gnuplot.draw_plots(report_of(ONE), drawn)
        self.assertEqual(outcome, ("gnuplot failed: gnuplot: out of luck", True))
        self.assertEqual(sorted(path.name for path in drawn.iterdir()), ["sweep.dat", "sweep.gp"])


class Writing(Scratch):
    """tools/sweep-report writing a folder's report: a new one replaces the old one whole or not at
    all, and every failure is one line and a status."""

    REPORTED = ("summary.md", "sweep.dat", "sweep.gp", "sweep.png", "sweep.svg")

    def reported(self, name="folder", change=None, source=ONE):
        """A copy of source with a report (the files of a fake gnuplot, which need not be installed),
        and what its report files hold."""
        folder = self.changed_copy(source, name, change or (lambda result: None))
        drawing = fake_gnuplot(self.root / "drawing", "sed -n \"s/^set output '\\(.*\\)'$/\\1/p\" | "
                                                      "while read name; do echo picture > \"$name\"; done\n")
        made = run_report(folder, env=drawing)
        self.assertEqual(made.returncode, 0, made.stderr)
        return folder, self.contents(folder)

    def contents(self, folder):
        return {path.name: path.read_bytes() for path in folder.iterdir() if path.name != results.RESULT_NAME}

    def spoil_result(self, folder, change):
        result = json.loads((folder / results.RESULT_NAME).read_text())
        change(result)
        (folder / results.RESULT_NAME).write_text(json.dumps(result))

    def test_a_report_that_fails_leaves_the_old_one_and_says_why_in_one_line(self):
        program = ["builds", 0, "record", "programs", 0]
        cases = [
            (spoil(["runs", 0], "seconds", float("inf")), "runs\\[0\\]\\.seconds is Infinity, not a time"),
            (spoil(["series", 0, "picture"], "rows", "4"), "series\\[0\\]\\.picture\\.rows is \"4\""),
            (spoil(["series", 0, "picture"], "rows", 10**9), "over the programs' limit of 2147483647 pixels"),
            (spoil(program, "regions_per_pass", "__import__('os')"), "the build record of b: "),
            (spoil(program, "regions_per_pass", "(" * 200000 + "rows" + ")" * 200000), "the build record of b: "),
            (spoil(program, "regions_per_pass", "-" * 200000 + "rows"), "the build record of b: "),
            (spoil(["machine"], "topology", 5), "machine\\.topology is 5, not an object"),
        ]
        folder, before = self.reported()
        for change, message in cases:
            with self.subTest(message=message[:40]):
                shutil.copy(ONE / results.RESULT_NAME, folder / results.RESULT_NAME)
                self.spoil_result(folder, change)
                result = run_report(folder)
                self.assertEqual(result.returncode, 1)
                self.assertRegex(result.stderr, f"^sweep-report: {folder}[^\n]*{message}")
                self.assertEqual(result.stderr.count("\n"), 1, result.stderr[:300])
                self.assertLess(len(result.stderr), 600)
                self.assertEqual(self.contents(folder), before)

    def test_a_report_interrupted_while_gnuplot_runs_leaves_the_old_one(self):
        folder, before = self.reported()
        marker = self.root / "drawing-started"
        waiting = fake_gnuplot(self.root / "waiting", f"cat > /dev/null\ntouch {marker}\nexec sleep 600\n")
        process = subprocess.Popen([sys.executable, REPORT_TOOL, folder], env=waiting, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, text=True)
        while not marker.exists() and process.poll() is None:
            time.sleep(0.05)
        process.send_signal(signal.SIGINT)
        _, stderr = process.communicate()
        self.assertEqual((process.returncode, stderr), (130, "sweep-report: interrupted\n"))
        self.assertEqual(self.contents(folder), before)

    def test_a_topology_that_was_not_recorded_still_gives_a_whole_report(self):
        folder, contents = self.reported("bare", spoil(["machine"], "topology", None), source=TWO)
        self.assertIn("  Processor:     unknown: the sweep did not record it\n", contents["summary.md"].decode())

    def test_standard_output_that_takes_nothing_is_status_4_and_one_line_the_report_written(self):
        for name, redirect in (("full", "> /dev/full"), ("closed", ">&-")):
            with self.subTest(stdout=name):
                folder = self.changed_copy(ONE, name, lambda result: None)
                result = subprocess.run(f'"{sys.executable}" "{REPORT_TOOL}" "{folder}" {redirect}', shell=True,
                                        capture_output=True, text=True)
                self.assertEqual(result.returncode, 4)
                self.assertRegex(result.stderr, r"^sweep-report: cannot write standard output: [^\n]+\n$")
                self.assertTrue((folder / "summary.md").exists())

    def test_a_plot_that_cant_be_drawn_is_said_so_and_a_failing_gnuplot_is_not_success(self):
        zero = self.changed_copy(ONE, "zero", lambda result: [run.update(seconds=0.0) for run in result["runs"]])
        failing = fake_gnuplot(self.root / "failing", FAILING_GNUPLOT)
        result = run_report(zero, env=failing)
        self.assertEqual(result.returncode, 0, result.stderr)
        line = "No plots: every median is 0.000 s, which the logarithmic time axis can't show."
        self.assertIn(f"\n{line}\n", result.stdout)
        self.assertIn(line.replace("No plots", "No plot"), (zero / "summary.md").read_text())

        folder, _ = self.reported()
        result = run_report(folder, env=failing)
        self.assertEqual((result.returncode, result.stderr),
                         (1, "sweep-report: no plots: gnuplot failed: gnuplot: out of luck\n"))
        self.assertIn("No plot: gnuplot failed: gnuplot: out of luck.", (folder / "summary.md").read_text())
        self.assertEqual(sorted(path.name for path in folder.iterdir()),
                         ["result.json", "runs.csv", "summary.md", "sweep.dat", "sweep.gp"])
        self.assertTrue(result.stdout.endswith(f"Results in {folder}: result.json, runs.csv, summary.md, "
                                               "sweep.dat, sweep.gp\n"))

    def test_a_folder_given_twice_is_refused(self):
        result = run_report(ONE, ONE.parent / ".." / ONE.parent.name / ONE.name, "--output", self.root / "out")
        self.assertEqual(result.returncode, 1)
        self.assertRegex(result.stderr, f"^sweep-report: the folder {ONE.parent}/../.*one is given twice "
                                        rf"\(as {ONE} and .*\)\n$")
        self.assertFalse((self.root / "out").exists())


if __name__ == "__main__":
    unittest.main()
