#!/usr/bin/env python3
"""End-to-end tests of tools/sweep-cluster on a private Slurm of two nodes.

The cases of ClusterCase share one Slurm (see private_slurm.py): each checks
on the way out that no job is queued, and the last that no process of that
Slurm is left. The jobs share this machine's processors, so the sweeps stay tiny and
their OpenMP threads sleep when idle. Exits with status 77 (skipped) and the
reason where the private Slurm can't run. The cases of SubmissionCase need no
Slurm: fake Slurm commands on PATH record what the tool asked of them.
"""

import argparse
import csv
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest
from pathlib import Path

# The module beside this script, imported without leaving its bytecode in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parent))
sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tools"))
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "sweeplib"))
import private_slurm  # noqa: E402
from sweeplib import record as suite_record  # noqa: E402

EXIT_SKIPPED = 77
TOOL_SECONDS = 240
PICTURE = "24x16"
THREADS = (1, 2)
SWEEP_OPTIONS = ["--picture", PICTURE, "--threads", ",".join(map(str, THREADS)), "--repetitions", "1"]

options = None  # set from the command line before the cases run


def tool_environment(slurm):
    """The tools' environment: the sweeps take the probes' canned results (a test hook), which none
    of these cases tests."""
    return dict(slurm.environment, OMP_WAIT_POLICY="passive",
                **{suite_record.PROBES_HOOK: str(Path(__file__).resolve().parents[1] / "sweeplib" / "probes")})


def sweep_cluster(slurm, *arguments):
    return subprocess.run([str(options.sweep_cluster), *arguments], env=tool_environment(slurm),
                          capture_output=True, text=True, timeout=TOOL_SECONDS)


def swept_programs():
    """The programs a sweep of the build runs: one per version, as its build record lists them."""
    return [entry["name"] for entry in suite_record.table_programs(suite_record.load(options.build))]


def recorded_cells(folder):
    """{(program, threads)} of a result folder's runs.csv."""
    with open(folder / "runs.csv", newline="") as runs:
        return {(row["program"], int(row["threads"])) for row in csv.DictReader(runs)}


def linked_build(folder, slow_program=None):
    """A build folder whose programs are the real build's, one of them optionally never ending."""
    (folder / "bin").mkdir(parents=True)
    for entry in options.build.iterdir():
        if entry.name != "bin":
            (folder / entry.name).symlink_to(entry)
    for program in (options.build / "bin").iterdir():
        target = folder / "bin" / program.name
        if program.name == slow_program:
            target.write_text("#!/bin/sh\nexec sleep 600\n")
            target.chmod(0o755)
        else:
            target.symlink_to(program)
    return folder


class ClusterCase(unittest.TestCase):
    """Its cases share one private Slurm, started before the first and stopped after the last; each
    leaves no job queued."""

    @classmethod
    def setUpClass(cls):
        cls.slurm = private_slurm.PrivateSlurm()
        try:
            cls.slurm.__enter__()
        except private_slurm.HostForbidsSlurm as error:
            raise unittest.SkipTest(str(error))
        except private_slurm.SlurmUnavailable as error:
            raise AssertionError(f"the private Slurm didn't start: {error}")

    @classmethod
    def tearDownClass(cls):
        cls.slurm.__exit__(None, None, None)
        if cls.slurm.leftovers:
            raise AssertionError(f"processes of the private Slurm outlived it: {cls.slurm.leftovers}")

    def setUp(self):
        # A space in every path: the batch scripts must quote them.
        scratch = tempfile.TemporaryDirectory(prefix="cluster test ")
        self.addCleanup(scratch.cleanup)
        self.scratch = Path(scratch.name)
        self.output = self.scratch / "out"
        self.addCleanup(self.check_nothing_left)

    def check_nothing_left(self):
        queued = self.slurm.run("squeue", "--noheader", "--format=%i", "--states=PENDING,RUNNING,SUSPENDED").stdout
        queued = queued.split()
        # A cancelled job may still be completing: its end is the private Slurm's to wait for, before
        # the next case.
        self.slurm.cancel_jobs()
        self.assertEqual(queued, [], "jobs still queued when the tool had ended")

    def assert_node_folder(self, node):
        self.assertEqual(recorded_cells(self.output / node),
                         {(program, threads) for program in swept_programs() for threads in THREADS}, node)

    def assert_reports_node1_alone(self):
        summary = (self.output / "summary.md").read_text()
        self.assertIn("build-node1", summary)
        self.assertNotIn("node2", summary)

    def test_two_nodes(self):
        result = sweep_cluster(self.slurm, "--nodes", "node1,node2", "--output", str(self.output),
                               "--build", str(options.build), *SWEEP_OPTIONS)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        for node in private_slurm.NODES:
            self.assertRegex(result.stdout, rf"(?m)^{node}: job \d+ done$")
            self.assert_node_folder(node)
        # One comparison, its columns named by node: the nodes share a host name here.
        summary = (self.output / "summary.md").read_text()
        self.assertRegex(summary, r"(?m)^\| \| node1 \| node2 \|$")
        self.assertRegex(summary, r"(?m)^\| Series \| Version \| Threads \| node1 .*\| node2 .*\|$")

    def test_missing_build_fails_that_node_only(self):
        linked_build(self.scratch / "build-node1")
        result = sweep_cluster(self.slurm, "--nodes", "node1,node2", "--output", str(self.output),
                               "--build", str(self.scratch / "build-{node}"), *SWEEP_OPTIONS)
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertRegex(result.stdout, r"(?m)^node1: job \d+ done$")
        self.assertRegex(result.stdout, r"(?m)^node2: job \d+ failed \(exit status 1\)$")
        # Named with its log's last lines, which hold the sweep's own complaint.
        self.assertRegex(result.stderr, r"node2: job \d+ failed .*the last lines of .*node2\.log:\n(    .*\n)*"
                                        r"    .*build-node2")
        self.assert_node_folder("node1")
        self.assert_reports_node1_alone()

    def test_interruption_cancels_what_runs(self):
        # node2's sweep never ends: its reference program sleeps.
        linked_build(self.scratch / "build-node1")
        linked_build(self.scratch / "build-node2", slow_program="smooth4")
        tool = subprocess.Popen([str(options.sweep_cluster), "--nodes", "node1,node2",
                                 "--output", str(self.output), "--build", str(self.scratch / "build-{node}"),
                                 *SWEEP_OPTIONS], env=tool_environment(self.slurm), stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)
        watchdog = threading.Timer(TOOL_SECONDS, tool.kill)
        watchdog.start()
        self.addCleanup(watchdog.cancel)
        line = "sweep-cluster:"
        while line.startswith("sweep-cluster:"):
            line = tool.stdout.readline()
        self.assertRegex(line, r"^node1: job \d+ done$")
        # node2's job, whose sweep never ends, has started once its log has its first line.
        log = self.output / "node2.log"
        while tool.poll() is None and not (log.exists() and "sweep on node2" in log.read_text()):
            time.sleep(0.5)
        tool.send_signal(signal.SIGINT)
        stdout, stderr = tool.communicate()
        self.assertEqual(tool.returncode, 130, stdout + stderr)
        self.assertRegex(stdout, r"(?m)^node2: job \d+ cancelled$")
        self.assertRegex(stderr, r"cancelling jobs \d+\n")
        self.assert_node_folder("node1")
        self.assert_reports_node1_alone()

    def test_dry_run_script_submits_by_hand(self):
        # What sbatch's own reading of #SBATCH lines and the shell must both take as it is: an
        # apostrophe, double quotes, a backslash, a comment sign and the % of log names.
        self.output = self.scratch / 'it\'s "50%" #1 out'
        comment = 'it\'s a "test" #2 \\ 100%'
        common = ["--output", str(self.output), f"--sbatch-option=--comment={comment}",
                  "--build", str(options.build), *SWEEP_OPTIONS]
        dry_run = sweep_cluster(self.slurm, "--dry-run", "--nodes", "node2", *common)
        self.assertEqual(dry_run.returncode, 0, dry_run.stderr)
        by_hand = sweep_cluster(self.slurm, "--print-script", *common)
        self.assertEqual(by_hand.returncode, 0, by_hand.stderr)
        self.assertEqual(self.slurm.active_jobs(), [], "a dry run submitted a job")
        self.output.mkdir()
        jobs = {}
        for node, script, sbatch_options in (("node2", dry_run.stdout, []), ("node1", by_hand.stdout, ["-w", "node1"])):
            submitted = subprocess.run(["sbatch", "--parsable", *sbatch_options], input=script,
                                       env=tool_environment(self.slurm), capture_output=True, text=True)
            self.assertEqual(submitted.returncode, 0, submitted.stderr)
            jobs[node] = submitted.stdout.strip()
        deadline = time.monotonic() + TOOL_SECONDS
        while set(jobs.values()) & set(self.slurm.active_jobs()) and time.monotonic() < deadline:
            time.sleep(0.5)
        logs = {"node2": self.output / "node2.log", "node1": self.output / f"sweep-{jobs['node1']}.log"}
        for node, job in jobs.items():
            state = self.slurm.run("squeue", "--noheader", "--states=all", f"--jobs={job}",
                                   "--format=%T|%N|%k").stdout.strip()
            self.assertEqual(state, f"COMPLETED|{node}|{comment}", logs[node].read_text())
            self.assertIn(f"sweep on {node}", logs[node].read_text())
            self.assert_node_folder(node)


# ---------------------------------------------------------------- without Slurm

FAKE_SBATCH = """\
#!/bin/sh
# Records each call, its arguments and its script; the Nth call prints job id 100+N, or fails or is
# interrupted as FAKE_SBATCH_FAIL and FAKE_SBATCH_INTERRUPT (call numbers) say. Then, as
# sbatch --wait, it stands for the job: with FAKE_JOB_RUNS it runs the script here, its log where
# the script's --output says; with FAKE_JOB_STATUS (or FAKE_JOB_STATUS_N for call N) it ends with
# that status; else it runs on.
calls=$(ls "$FAKE_SLURM"/sbatch-* 2>/dev/null | wc -l)
call=$((calls + 1))
{ printf '%s\\n' "$*"; cat; } > "$FAKE_SLURM/sbatch-$call"
if [ "$call" = "${FAKE_SBATCH_FAIL:-}" ]; then
    echo "sbatch: error: Invalid node name specified" >&2
    exit 1
fi
if [ "$call" = "${FAKE_SBATCH_INTERRUPT:-}" ]; then
    kill -INT "$PPID"
    exec sleep 600
fi
echo $((100 + call))
if [ -n "${FAKE_JOB_RUNS:-}" ]; then
    tail -n +2 "$FAKE_SLURM/sbatch-$call" > "$FAKE_SLURM/job-$call"
    exec bash "$FAKE_SLURM/job-$call" > "$(sed -n 's/^#SBATCH --output=//p' "$FAKE_SLURM/job-$call")" 2>&1
fi
status=$(eval echo "\\${FAKE_JOB_STATUS_$call:-\\${FAKE_JOB_STATUS:-}}")
[ -n "$status" ] && exit "$status"
exec sleep 600
"""
FAKE_SCANCEL = """\
#!/bin/sh
printf '%s\\n' "$*" >> "$FAKE_SLURM/scancel"
"""
FAKE_SINFO = """\
#!/bin/sh
printf 'node1 idle\\nnode2 idle\\n'
"""


class SubmissionCase(unittest.TestCase):
    """sweep-cluster against fake Slurm commands that record their calls."""

    def setUp(self):
        scratch = tempfile.TemporaryDirectory(prefix="cluster-checks-")
        self.addCleanup(scratch.cleanup)
        self.scratch = Path(scratch.name)
        self.calls = self.scratch / "calls"
        self.calls.mkdir()
        fakes = self.scratch / "bin"
        fakes.mkdir()
        for name, text in (("sbatch", FAKE_SBATCH), ("scancel", FAKE_SCANCEL), ("sinfo", FAKE_SINFO)):
            (fakes / name).write_text(text)
            (fakes / name).chmod(0o755)
        self.environment = dict(os.environ, PATH=f"{fakes}:{os.environ['PATH']}", FAKE_SLURM=str(self.calls))
        self.file = self.scratch / "a file"
        self.file.write_text("")
        self.output = self.scratch / "out"

    def run_tool(self, *arguments, **environment):
        for call in self.calls.iterdir():
            call.unlink()
        return subprocess.run([str(options.sweep_cluster), *arguments], env=dict(self.environment, **environment),
                              capture_output=True, text=True, timeout=TOOL_SECONDS)

    def sbatch_calls(self):
        return sorted(path.name for path in self.calls.glob("sbatch-*"))

    def test_bad_inputs_fail_in_one_line_before_any_submission(self):
        nodes = ["--nodes", "node1,node2"]
        output = ["--output", str(self.scratch / "out")]
        build = ["--build", str(options.build)]
        cases = [
            # (what, arguments, what the line says)
            ("output is a file", [*nodes, "--output", str(self.file)], f"{self.file} is a file"),
            ("output under a file", [*nodes, "--output", str(self.file / "runs")],
             f"cannot use {self.file / 'runs'} for the results: {self.file} is a file"),
            ("output is a file, dry run", ["--dry-run", *nodes, "--output", str(self.file)], "is a file"),
            ("output is a file, script", ["--print-script", "--output", str(self.file)], "is a file"),
            ("output's name too long", [*nodes, "--output", str(self.scratch / ("o" * 256))],
             "is longer than a file's name may be"),
            ("sweep's threads", [*nodes, *output, *build, "--threads", "abc"], "--threads: not a comma-separated"),
            ("sweep's threads, dry run", ["--dry-run", *nodes, *output, "--threads", "abc"], "--threads"),
            ("sweep's threads, script", ["--print-script", *output, "--threads", "0"], "at least 1"),
            ("sweep's repetitions", [*nodes, *output, "--repetitions", "0"], "--repetitions: must be from 1 to "),
            ("sweep's unknown option", [*nodes, *output, "--frobnicate"], "unrecognized arguments: --frobnicate"),
            ("sweep's stray word", [*nodes, *output, "stray"], "unrecognized arguments: stray"),
            ("sweep's pictures", [*nodes, *output, "--picture", "8x8", "--no-large-picture"],
             "not allowed with argument --picture"),
            ("sweep's large picture", [*nodes, *output, "--large-picture", "big"], "--large-picture: not a size"),
            ("sweep's --no-baseline", [*nodes, *output, "--no-baseline"], "--no-baseline doesn't apply"),
            ("sweep's builds by node", [*nodes, *output, "--build", "x-{node}", "--build", "x-node2"],
             "on node2: two builds share a label"),
            ("output twice", [*nodes, *output, "--output=elsewhere"], "give --output once"),
            ("output after --", [*nodes, *output, "--", "--output", "elsewhere"], "unrecognized arguments"),
            ("sbatch option not an option", [*nodes, *output, "--sbatch-option", "qos=short"], "one sbatch option"),
            ("line break in an sbatch option", [*nodes, *output, "--sbatch-option=--comment=a\nb"], "line break"),
            ("backslash in output", [*nodes, "--output", str(self.scratch / "a\\b")], "with a backslash"),
            ("backslash in output, script", ["--print-script", "--output", str(self.scratch / "a\\b")], "backslash"),
            ("line break in output", [*nodes, "--output", str(self.scratch / "a\nb")], "line break"),
            ("line break in a sweep option", [*nodes, *output, "--build", "a\nb"], "line break"),
            ("line break, script", ["--print-script", *output, "--build", "a\rb"], "line break"),
            ("nodes not a list", ["--nodes", "node1 node2", *output], "not a comma-separated list of node names"),
            ("node twice", ["--nodes", "node1,node1", *output], "a node is named twice"),
            ("count without partition", ["--count", "2", *output], "--count needs --partition"),
            ("too many nodes", ["--count", "3", "--partition", "debug", *output], "has 2 usable nodes, not 3"),
            ("no nodes", [*output], "give --nodes LIST"),
        ]
        for what, arguments, expected in cases:
            with self.subTest(what):
                result = self.run_tool(*arguments)
                self.assertIn(result.returncode, (1, 2), result.stderr)
                self.assertEqual(result.stdout, "")
                self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
                self.assertIn(expected, result.stderr)
                self.assertEqual(self.sbatch_calls(), [], "submitted")
                self.assertFalse(self.output.exists(), "the output folder was made")

    def test_scripts_printed_are_those_submitted(self):
        # The dry run's scripts are exactly what a run submits, a value's quotes and all.
        arguments = ["--nodes", "node1,node2", "--output", str(self.scratch / "it's"),
                     "--sbatch-option=--comment=it's", "--build", "/shared/build-'{node}'", "--threads", "1"]
        dry_run = self.run_tool("--dry-run", *arguments)
        self.assertEqual(dry_run.returncode, 0, dry_run.stderr)
        self.assertEqual(self.sbatch_calls(), [])
        self.run_tool(*arguments, FAKE_JOB_STATUS="1")
        submitted = [(self.calls / name).read_text().partition("\n")[2] for name in self.sbatch_calls()]
        self.assertEqual(len(submitted), 2)
        self.assertEqual(dry_run.stdout, "\n".join(submitted))
        self.assertIn('#SBATCH --output="' + str(self.scratch / "it's" / "node1.log") + '"', dry_run.stdout)
        self.assertIn('#SBATCH --comment="it\'s"', dry_run.stdout)

    def test_a_failure_after_a_submission_cancels_it(self):
        arguments = ["--nodes", "node1,node2", "--output", str(self.output), "--threads", "1"]
        cases = [
            # (what, the fake sbatch's environment, exit status, what standard error says)
            ("sbatch refuses the second job", {"FAKE_SBATCH_FAIL": "2"}, 1,
             "node2: sbatch refused the job: sbatch: error: Invalid node name specified"),
            ("interrupted while submitting the second job", {"FAKE_SBATCH_INTERRUPT": "2"}, 130, ""),
        ]
        for what, environment, status, expected in cases:
            with self.subTest(what):
                result = self.run_tool(*arguments, **environment)
                self.assertEqual(result.returncode, status, result.stdout + result.stderr)
                self.assertNotIn("Traceback", result.stderr)
                self.assertIn(expected, result.stderr)
                self.assertIn("cancelling jobs 101\n", result.stderr)
                self.assertEqual((self.calls / "scancel").read_text(), "101\n")
                self.assertEqual(result.stdout, "node1: job 101 cancelled\n")

    def test_each_end_is_told_at_once_and_an_interruption_cancels_the_others(self):
        tool = subprocess.Popen([str(options.sweep_cluster), "--nodes", "node1,node2", "--output", str(self.output),
                                 "--threads", "1"], env=dict(self.environment, FAKE_JOB_STATUS_2="1"),
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        watchdog = threading.Timer(TOOL_SECONDS, tool.kill)
        watchdog.start()
        self.addCleanup(watchdog.cancel)
        self.assertRegex(tool.stdout.readline(), r"^sweep-cluster: 2 jobs submitted \(node1 101, node2 102\)")
        self.assertEqual(tool.stdout.readline(), "node2: job 102 failed (exit status 1)\n")
        tool.send_signal(signal.SIGINT)
        stdout, stderr = tool.communicate(timeout=TOOL_SECONDS)
        self.assertEqual(tool.returncode, 130, stderr)
        self.assertEqual(stdout, "node1: job 101 cancelled\n")
        self.assertIn("cancelling jobs 101\n", stderr)
        self.assertEqual((self.calls / "scancel").read_text(), "101\n")

    def test_a_spoilt_result_or_build_record_gives_one_line_and_a_status(self):
        # The sweep report's table of spoilt fields: a node's result.json spoilt so reaches the
        # combined report; those of its build record, spoilt in a build's suite.json instead,
        # reach the node's sweep, which names the field in the job's log.
        from sweeplib_test import ONE, spoilt_fields
        record_field = r"builds\[0\]\.record\."
        build = self.scratch / "build"
        build.mkdir()
        for change, message in spoilt_fields():
            result = json.loads((ONE / "result.json").read_text())
            change(result)
            with self.subTest(message=message[:50]):
                shutil.rmtree(self.output, ignore_errors=True)
                shutil.copytree(ONE, self.output / "node1")
                (self.output / "node1" / "result.json").write_text(json.dumps(result))
                reported = self.run_tool("--nodes", "node1", "--output", str(self.output), FAKE_JOB_STATUS="0")
                self.assertEqual(reported.returncode, 1, reported.stderr)
                self.assertRegex(reported.stderr, f"^sweep-report: {re.escape(str(self.output / 'node1'))}"
                                                  rf"/result\.json: {message}.*\n\Z")
                if not message.startswith(record_field):
                    continue
                (build / "suite.json").write_text(json.dumps(result["builds"][0]["record"]))
                swept = self.run_tool("--nodes", "node1", "--output", str(self.output), "--build", str(build),
                                      FAKE_JOB_RUNS="1")
                self.assertEqual(swept.returncode, 1, swept.stderr)
                self.assertNotIn("Traceback", swept.stderr)
                self.assertEqual(swept.stdout.splitlines()[-1], "node1: job 101 failed (exit status 1)")
                log = (self.output / "node1.log").read_text().splitlines()
                self.assertEqual(len(log), 2, log)  # the job's first line, and the sweep's refusal
                self.assertRegex(log[1], f"^sweep: {re.escape(str(build))}/suite\\.json: {message[len(record_field):]}")
                self.assertIn(f"\n    {log[1]}\n", swept.stderr)


CASE_CLASSES = (ClusterCase, SubmissionCase)


def main():
    global options
    parser = argparse.ArgumentParser()
    parser.add_argument("--sweep-cluster", type=Path, required=True)
    parser.add_argument("--build", type=Path, required=True, help="the build folder whose programs the sweeps run")
    parser.add_argument("case", help="a test method's name, or a class's for all its cases")
    options = parser.parse_args()
    case_class = next((case_class for case_class in CASE_CLASSES
                       if options.case == case_class.__name__ or hasattr(case_class, options.case)), None)
    if case_class is None:
        parser.error(f"no such case: {options.case}")
    reason = private_slurm.reason_unavailable() if case_class is ClusterCase else None
    if reason:
        print(f"skipped: {reason}")
        return EXIT_SKIPPED
    suite = (unittest.defaultTestLoader.loadTestsFromTestCase(case_class) if options.case == case_class.__name__
             else unittest.TestSuite([case_class(options.case)]))
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    if not result.wasSuccessful():
        return 1
    if result.skipped:
        print("skipped:", *(reason for _, reason in result.skipped))
        return EXIT_SKIPPED
    return 0


if __name__ == "__main__":
    sys.exit(main())
