"""Runs tools/sweep on Slurm nodes, one exclusive job per node, and reports them side by side.

Each job runs the sweep from an existing build folder; nothing is built in a
job. The repository, the build folders and the output folder must be on a
path that every node sees at the same place. Node NAME's sweep writes its
result folder OUTPUT/NAME and its log OUTPUT/NAME.log; when every job has
ended, tools/sweep-report reports the folders of the jobs that succeeded,
side by side, into OUTPUT.
"""

import argparse
import re
import shlex
import subprocess
import sys
import time
from pathlib import Path

from . import TOOLS
from .cli import positive_int, stop_on_signals

SWEEP = TOOLS / "sweep"
SWEEP_REPORT = TOOLS / "sweep-report"
NODE_PLACEHOLDER = "{node}"
LOG_LINES = 15
CANCEL_WAIT_SECONDS = 30
EXIT_FAILED = 1
EXIT_INTERRUPTED = 130

# Slurm's job states, as the progress lines name them.
PENDING_STATES = {"PENDING", "CONFIGURING", "REQUEUED", "REQUEUE_FED", "REQUEUE_HOLD", "RESV_DEL_HOLD"}
DONE_STATE = "COMPLETED"
ENDED_STATES = {DONE_STATE, "FAILED", "CANCELLED", "TIMEOUT", "NODE_FAIL", "OUT_OF_MEMORY", "PREEMPTED",
                "BOOT_FAIL", "DEADLINE", "REVOKED", "SPECIAL_EXIT"}
# Nodes of a partition that can take a job now or later; down, drained and failed ones can't.
USABLE_NODE_STATES = ("idle", "mix", "alloc", "comp")


class ClusterError(Exception):
    """Slurm refused something or the options don't fit: the message says which."""


def parse_args(argv):
    parser = argparse.ArgumentParser(
        prog="tools/sweep-cluster", allow_abbrev=False,
        description=__doc__.split("\n\n")[0],
        formatter_class=argparse.RawDescriptionHelpFormatter,
        epilog=f"""\
Every option this tool doesn't know goes to tools/sweep in each job; in those,
{NODE_PLACEHOLDER} stands for the job's node, so that nodes of different
processors can each run a build of their own (--build /shared/build-{NODE_PLACEHOLDER}).
A progress line is printed whenever a job's state changes. A failed or
cancelled job is named with the last lines of its log and the exit status is 1;
Ctrl-C cancels the submitted jobs and reports the ones that finished.

examples:
  tools/sweep-cluster --nodes c01,g07 --partition batch --time 30:00 --output /shared/runs/today \\
      --build /shared/suite/build --threads 1,4,16
  tools/sweep-cluster --partition batch --count 4 --account hpc42 --output /shared/runs/four \\
      --build /shared/suite/build-{NODE_PLACEHOLDER} --smooth1-max-threads 4
  tools/sweep-cluster --print-script --output /shared/runs/by-hand --build /shared/suite/build > job.sh""")
    where = parser.add_mutually_exclusive_group()
    where.add_argument("--nodes", type=parse_node_list, metavar="LIST",
                       help="comma-separated node names, one job on each")
    where.add_argument("--count", type=positive_int, metavar="N",
                       help="run on N usable nodes of --partition, idle ones first")
    parser.add_argument("--output", type=Path, required=True, metavar="DIR",
                        help="shared folder for the nodes' result folders, their logs and the report")
    parser.add_argument("--partition", metavar="NAME", help="sbatch --partition")
    parser.add_argument("--account", metavar="NAME", help="sbatch --account")
    parser.add_argument("--time", metavar="LIMIT", help="sbatch --time, the time limit of each job")
    parser.add_argument("--sbatch-option", action="append", default=[], metavar="OPTION",
                        help="one more sbatch option for every job, such as --sbatch-option=--qos=short; "
                             "repeat for several")
    parser.add_argument("--poll", type=float, default=10.0, metavar="SECONDS",
                        help="seconds between looks at the queue (default: %(default)s)")
    parser.add_argument("--dry-run", action="store_true",
                        help="print the batch script of each node and submit nothing")
    parser.add_argument("--print-script", action="store_true",
                        help="print one batch script that runs the sweep on whichever node it gets, "
                             "for submitting by hand (sbatch -w NODE script)")
    args, sweep_options = parser.parse_known_args(argv)
    if not args.print_script and not args.nodes and not args.count:
        parser.error("give --nodes LIST, --count N with --partition, or --print-script")
    if args.count and not args.partition:
        parser.error("--count needs --partition")
    stray = [option for option in sweep_options if option == "--output" or option.startswith("--output=")]
    if stray:
        parser.error("give --output once, before the sweep's options")
    args.output = args.output.resolve()
    args.sweep_options = sweep_options
    return args


def parse_node_list(text):
    nodes = [node.strip() for node in text.split(",")]
    if not all(re.fullmatch(r"[\w.\-]+", node) for node in nodes):
        raise argparse.ArgumentTypeError(f"not a comma-separated list of node names, one name each "
                                         f"(ranges such as c[01-04] written out): {text!r}")
    if len(set(nodes)) != len(nodes):
        raise argparse.ArgumentTypeError(f"a node is named twice: {text!r}")
    return nodes


# ---------------------------------------------------------------- batch scripts

def shell_word(text):
    """text as one shell word, with {node} standing for the job's node."""
    pieces = text.split(NODE_PLACEHOLDER)
    return '"$node"'.join(shlex.quote(piece) if piece else "" for piece in pieces) or "''"


def sbatch_options(args):
    options = [f"--{name}={value}" for name, value in
               (("partition", args.partition), ("account", args.account), ("time", args.time)) if value]
    return options + args.sbatch_option


def sbatch_directive(option):
    """An #SBATCH line; sbatch reads a value with spaces in double quotes."""
    name, equals, value = option.partition("=")
    if '"' in value:
        raise ClusterError(f"sbatch can't take a double quote in an option of a batch script: {option}")
    if any(character.isspace() for character in value):
        value = f'"{value}"'
    return f"#SBATCH {name}{equals}{value}"


def batch_script(args, node):
    """The job that runs the sweep on node, or on whichever node it gets when node is None."""
    output = args.output
    if node is None:
        header = ["--job-name=sweep", f"--output={output}/sweep-%j.log"]
        node_line = 'node=$SLURMD_NODENAME'
    else:
        header = [f"--job-name=sweep-{node}", f"--nodelist={node}", f"--output={output}/{node}.log"]
        node_line = f"node={shlex.quote(node)}"
    header += ["--nodes=1", "--ntasks=1", "--exclusive", f"--chdir={Path.cwd()}"] + sbatch_options(args)
    sweep = [shlex.quote(str(SWEEP))] + [shell_word(option) for option in args.sweep_options]
    lines = ["#!/bin/bash"]
    lines += [sbatch_directive(option) for option in header]
    lines += [
        "# The whole node runs the sweep: its OpenMP threads take the node's processors;",
        "# pinning is the sweep's own (its --no-pin, OMP_PROC_BIND and OMP_PLACES).",
        "set -eu",
        node_line,
        'echo "sweep on $node ($(hostname)), job ${SLURM_JOB_ID:-?}"',
        " ".join(sweep + ["--output", shell_word(f"{output}/{NODE_PLACEHOLDER}")]),
    ]
    return "\n".join(lines) + "\n"


# ---------------------------------------------------------------- Slurm

def slurm(*command, script=None):
    """Runs a Slurm command, script on its standard input."""
    try:
        return subprocess.run(command, input=script, capture_output=True, text=True,
                              stdin=None if script is not None else subprocess.DEVNULL)
    except FileNotFoundError:
        raise ClusterError(f"{command[0]} not found: this machine is not a Slurm submit host")


def nodes_of_partition(partition, count):
    result = slurm("sinfo", "--noheader", "--Node", f"--partition={partition}", "--format=%N %t")
    if result.returncode != 0:
        raise ClusterError(f"sinfo: {result.stderr.strip()}")
    states = {}
    for line in result.stdout.splitlines():
        node, state = line.split()
        states.setdefault(node, state.rstrip("*~#!%$@^-"))
    usable = sorted((node for node, state in states.items() if state in USABLE_NODE_STATES),
                    key=lambda node: states[node] != "idle")
    if len(usable) < count:
        raise ClusterError(f"partition {partition} has {len(usable)} usable nodes, not {count}")
    return usable[:count]


def submit(script):
    """The job id, or ClusterError with sbatch's message."""
    result = slurm("sbatch", "--parsable", script=script)
    if result.returncode != 0:
        raise ClusterError(result.stderr.strip() or f"sbatch ended with status {result.returncode}")
    return result.stdout.strip().split(";")[0]


def job_states(job_ids):
    """{job id: (state, reason)} for the jobs the scheduler still knows."""
    states = {}
    if not job_ids:
        return states
    result = slurm("squeue", "--noheader", "--states=all", f"--jobs={','.join(job_ids)}", "--format=%i|%T|%r")
    for line in result.stdout.splitlines():
        job, state, reason = line.split("|", 2)
        states[job] = (state, reason)
    missing = [job for job in job_ids if job not in states]
    if missing:  # ended long enough ago to leave the queue: ask the accounting
        result = slurm("sacct", "--noheader", "--allocations", "--parsable2", f"--jobs={','.join(missing)}",
                       "--format=JobID,State,Reason")
        for line in result.stdout.splitlines():
            job, state, reason = (line.split("|") + ["", ""])[:3]
            if job in missing:
                states[job] = (state.split()[0], reason)
    return states


# ---------------------------------------------------------------- waiting and reporting

def progress_word(state):
    if state in PENDING_STATES:
        return "pending"
    if state == DONE_STATE:
        return "done"
    if state in ENDED_STATES:
        return "failed"
    return "running"


class Job:
    def __init__(self, node, job_id):
        self.node = node
        self.id = job_id
        self.state = None
        self.reason = ""
        self.line = None
        self.unknown_since = None

    @property
    def ended(self):
        return self.state in ENDED_STATES

    @property
    def done(self):
        return self.state == DONE_STATE


def progress_line(job):
    word = progress_word(job.state)
    reason = job.reason if job.reason and job.reason != "None" else ""
    if word == "failed" and job.state != "FAILED":
        reason = job.state + (f", {reason}" if reason else "")
    return f"{job.node}: job {job.id} {word}" + (f" ({reason})" if reason else "")


def update(jobs, lost_after):
    """Reads the jobs' states and prints a line for each that changed."""
    states = job_states([job.id for job in jobs if not job.ended])
    for job in jobs:
        if job.ended:
            continue
        now = time.monotonic()
        if job.id in states:
            job.state, job.reason = states[job.id]
            job.unknown_since = None
        elif job.unknown_since is None:
            job.unknown_since = now
            continue
        elif now - job.unknown_since > lost_after:
            job.state, job.reason = "FAILED", "no longer known to the scheduler"
        else:
            continue
        line = progress_line(job)
        if line != job.line:
            job.line = line
            print(line, flush=True)


def wait(jobs, poll):
    while not all(job.ended for job in jobs):
        update(jobs, lost_after=max(60.0, 6 * poll))
        if not all(job.ended for job in jobs):
            time.sleep(poll)


def cancel(jobs):
    running = [job.id for job in jobs if not job.ended]
    if not running:
        return
    print(f"sweep-cluster: cancelling jobs {' '.join(running)}", file=sys.stderr, flush=True)
    slurm("scancel", *running)
    deadline = time.monotonic() + CANCEL_WAIT_SECONDS
    while not all(job.ended for job in jobs) and time.monotonic() < deadline:
        time.sleep(1)
        update(jobs, lost_after=CANCEL_WAIT_SECONDS)


def log_tail(path):
    try:
        lines = path.read_text(errors="replace").splitlines()
    except OSError as error:
        return [f"(no log: {error.strerror})"]
    return lines[-LOG_LINES:] or ["(the log is empty)"]


def report(args, jobs):
    """Names the failed jobs, reports the done ones; the exit status."""
    failed = [job for job in jobs if not job.done]
    for job in failed:
        log = args.output / f"{job.node}.log"
        print(f"sweep-cluster: {progress_line(job)}; the last lines of {log}:", file=sys.stderr)
        print("\n".join("    " + line for line in log_tail(log)), file=sys.stderr, flush=True)
    folders = [str(args.output / job.node) for job in jobs if job.done]
    if folders:
        try:
            result = subprocess.run([str(SWEEP_REPORT), "--output", str(args.output)] + folders)
        except OSError as error:
            print(f"sweep-cluster: can't run {SWEEP_REPORT}: {error.strerror}", file=sys.stderr)
            return EXIT_FAILED
        if result.returncode != 0:
            return EXIT_FAILED
    else:
        print("sweep-cluster: no job succeeded, nothing to report", file=sys.stderr)
    return EXIT_FAILED if failed else 0


def main(argv):
    args = parse_args(argv)
    stop_on_signals()
    jobs = []
    try:
        if args.print_script:
            print(batch_script(args, None), end="")
            return 0
        nodes = args.nodes or nodes_of_partition(args.partition, args.count)
        if args.dry_run:
            print("\n".join(batch_script(args, node) for node in nodes), end="")
            return 0
        args.output.mkdir(parents=True, exist_ok=True)
        refused = []
        for node in nodes:
            try:
                jobs.append(Job(node, submit(batch_script(args, node))))
            except ClusterError as error:
                refused.append(node)
                print(f"sweep-cluster: {node}: sbatch refused the job: {error}", file=sys.stderr, flush=True)
        if not jobs:
            return EXIT_FAILED
        print(f"sweep-cluster: {len(jobs)} job{'' if len(jobs) == 1 else 's'} submitted (" +
              ", ".join(f"{job.node} {job.id}" for job in jobs) + f"), results under {args.output}", flush=True)
        try:
            wait(jobs, args.poll)
        except KeyboardInterrupt:
            cancel(jobs)
            report(args, jobs)
            return EXIT_INTERRUPTED
        status = report(args, jobs)
        return EXIT_FAILED if refused else status
    except ClusterError as error:
        print(f"sweep-cluster: {error}", file=sys.stderr)
        if jobs:
            cancel(jobs)
        return EXIT_FAILED
    except KeyboardInterrupt:
        cancel(jobs)
        return EXIT_INTERRUPTED

