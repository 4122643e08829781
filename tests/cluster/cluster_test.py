#!/usr/bin/env python3
"""End-to-end tests of tools/sweep-cluster on a private Slurm of two nodes.

Each case starts its own Slurm (see private_slurm.py) and checks on the way
out that no job is queued and no process of that Slurm is left. The jobs
share this machine's processors, so the sweeps stay tiny and their OpenMP
threads sleep when idle. Exits with status 77 (skipped) and the reason where
the private Slurm can't run.
"""

import argparse
import csv
import re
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
import private_slurm  # noqa: E402

EXIT_SKIPPED = 77
TOOL_SECONDS = 120
PICTURE = "24x16"
THREADS = (1, 2)
PROGRAMS = ("smooth1", "smooth2", "smooth3", "smooth4")
SWEEP_OPTIONS = ["--picture", PICTURE, "--threads", ",".join(map(str, THREADS)), "--repetitions", "1"]

options = None  # set from the command line before the cases run


def tool_environment(slurm):
    return dict(slurm.environment, OMP_WAIT_POLICY="passive")


def sweep_cluster(slurm, *arguments):
    return subprocess.run([str(options.sweep_cluster), "--poll", "0.5", *arguments], env=tool_environment(slurm),
                          capture_output=True, text=True, timeout=TOOL_SECONDS)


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
    def setUp(self):
        # A space in every path: the batch scripts must quote them.
        scratch = tempfile.TemporaryDirectory(prefix="cluster test ")
        self.addCleanup(scratch.cleanup)
        self.scratch = Path(scratch.name)
        self.output = self.scratch / "out"
        self.slurm = private_slurm.PrivateSlurm()
        try:
            self.slurm.__enter__()
        except private_slurm.HostForbidsSlurm as error:
            self.skipTest(str(error))
        except private_slurm.SlurmUnavailable as error:
            self.fail(f"the private Slurm didn't start: {error}")
        self.addCleanup(self.check_nothing_left)

    def check_nothing_left(self):
        queued = self.slurm.active_jobs()
        self.slurm.__exit__(None, None, None)
        self.assertEqual(queued, [], "jobs still queued when the tool had ended")
        self.assertEqual(self.slurm.leftovers, [], "processes of the private Slurm outlived it")

    def assert_node_folder(self, node):
        self.assertEqual(recorded_cells(self.output / node),
                         {(program, threads) for program in PROGRAMS for threads in THREADS}, node)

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
        self.assertRegex(result.stdout, r"(?m)^node2: job \d+ failed \(NonZeroExitCode\)$")
        # Named with its log's last lines, which hold the sweep's own complaint.
        self.assertRegex(result.stderr, r"node2: job \d+ failed .*the last lines of .*node2\.log:\n(    .*\n)*"
                                        r"    .*build-node2")
        self.assert_node_folder("node1")
        self.assert_reports_node1_alone()

    def test_interruption_cancels_what_runs(self):
        # node2's sweep never ends: its reference program sleeps.
        linked_build(self.scratch / "build-node1")
        linked_build(self.scratch / "build-node2", slow_program="smooth4")
        tool = subprocess.Popen([str(options.sweep_cluster), "--poll", "0.5", "--nodes", "node1,node2",
                                 "--output", str(self.output), "--build", str(self.scratch / "build-{node}"),
                                 *SWEEP_OPTIONS], env=tool_environment(self.slurm), stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)
        watchdog = threading.Timer(TOOL_SECONDS, tool.kill)
        watchdog.start()
        self.addCleanup(watchdog.cancel)
        awaited = {"node1 done", "node2 running"}
        seen = set()
        while not awaited <= seen:
            line = tool.stdout.readline()
            if not line:
                break
            match = re.match(r"(node\d): job \d+ (\w+)", line)
            if match:
                seen.add(" ".join(match.groups()))
        self.assertLessEqual(awaited, seen)
        tool.send_signal(signal.SIGINT)
        stdout, stderr = tool.communicate()
        self.assertEqual(tool.returncode, 130, stdout + stderr)
        self.assertRegex(stdout, r"(?m)^node2: job \d+ failed \(CANCELLED")
        self.assertRegex(stderr, r"cancelling jobs \d+\n")
        self.assert_node_folder("node1")
        self.assert_reports_node1_alone()

    def test_dry_run_script_submits_by_hand(self):
        result = sweep_cluster(self.slurm, "--dry-run", "--nodes", "node2", "--output", str(self.output),
                               "--build", str(options.build), *SWEEP_OPTIONS)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.slurm.active_jobs(), [], "a dry run submitted a job")
        self.output.mkdir()
        submitted = subprocess.run(["sbatch", "--parsable"], input=result.stdout, env=tool_environment(self.slurm),
                                   capture_output=True, text=True)
        self.assertEqual(submitted.returncode, 0, submitted.stderr)
        job = submitted.stdout.strip()
        deadline = time.monotonic() + TOOL_SECONDS
        while job in self.slurm.active_jobs() and time.monotonic() < deadline:
            time.sleep(0.5)
        state = self.slurm.run("squeue", "--noheader", "--states=all", f"--jobs={job}", "--format=%T %N").stdout
        self.assertEqual(state.split(), ["COMPLETED", "node2"], (self.output / "node2.log").read_text())
        self.assert_node_folder("node2")


def main():
    global options
    parser = argparse.ArgumentParser()
    parser.add_argument("--sweep-cluster", type=Path, required=True)
    parser.add_argument("--build", type=Path, required=True, help="the build folder whose programs the sweeps run")
    parser.add_argument("case", help="a test method's name")
    options = parser.parse_args()
    reason = private_slurm.reason_unavailable()
    if reason:
        print(f"skipped: {reason}")
        return EXIT_SKIPPED
    suite = unittest.TestSuite([ClusterCase(options.case)])
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    if not result.wasSuccessful():
        return 1
    if result.skipped:
        print("skipped:", *(reason for _, reason in result.skipped))
        return EXIT_SKIPPED
    return 0


if __name__ == "__main__":
    sys.exit(main())
