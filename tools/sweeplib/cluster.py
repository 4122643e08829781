"""Runs tools/sweep on Slurm nodes, one exclusive job per node, and reports them side by side.

Each job runs the sweep from an existing build folder; nothing is built in a
job. The repository, the build folders and the output folder must be on a
path that every node sees at the same place. Node NAME's sweep writes its
result folder OUTPUT/NAME and its log OUTPUT/NAME.log; when every job has
ended, tools/sweep-report reports the folders of the jobs that succeeded,
side by side, into OUTPUT.
"""

import argparse
import contextlib
import io
import math
import re
import shlex
import subprocess
import sys
import time
from pathlib import Path

from . import TOOLS
from .cli import parse_sweep_args, positive_int, stop_on_signals
from .results import ResultError, check_output_folder, make_output_folder

SWEEP = TOOLS / "sweep"
SWEEP_REPORT = TOOLS / "sweep-report"
NODE_PLACEHOLDER = "{node}"
LOG_LINES = 15
CANCEL_WAIT_SECONDS = 30
POLL_MAX_SECONDS = 3600
EXIT_FAILED = 1
EXIT_USAGE = 2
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


class Parser(argparse.ArgumentParser):
    """Says what doesn't fit in one line, without the usage."""

    def error(self, message):
        self.exit(EXIT_USAGE, f"sweep-cluster: {message} ({self.prog} --help lists the options)\n")


class Once(argparse.Action):
    """An option that may be given once: the sweep has one of the same name."""

    def __call__(self, parser, namespace, values, option_string=None):
        if getattr(namespace, self.dest, None) is not None:
            parser.error(f"give {option_string} once: it is sweep-cluster's, and the sweep's is OUTPUT/NODE")
        setattr(namespace, self.dest, values)


def parse_args(argv):
    parser = Parser(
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
    parser.add_argument("--output", type=Path, required=True, action=Once, metavar="DIR",
                        help="shared folder for the nodes' result folders, their logs and the report")
    parser.add_argument("--partition", metavar="NAME", help="sbatch --partition")
    parser.add_argument("--account", metavar="NAME", help="sbatch --account")
    parser.add_argument("--time", metavar="LIMIT", help="sbatch --time, the time limit of each job")
    parser.add_argument("--sbatch-option", action="append", default=[], metavar="OPTION",
                        help="one more sbatch option for every job, such as --sbatch-option=--qos=short; "
                             "repeat for several")
    parser.add_argument("--poll", type=poll_seconds, default=10.0, metavar="SECONDS",
                        help="seconds between looks at the queue, above 0 and at most "
                             f"{POLL_MAX_SECONDS} (default: %(default)s)")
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
    if any(option == "--output" or option.startswith("--output=") for option in sweep_options):
        parser.error("give --output once, before the sweep's options")
    for option in args.sbatch_option:
        if not option.startswith("-"):
            parser.error(f"--sbatch-option takes one sbatch option, such as --qos=short, not {option!r}")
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


def poll_seconds(text):
    try:
        seconds = float(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"not a number of seconds: {text!r}")
    if not (math.isfinite(seconds) and 0 < seconds <= POLL_MAX_SECONDS):
        raise argparse.ArgumentTypeError(f"must be above 0 and at most {POLL_MAX_SECONDS} seconds: {text}")
    return seconds


# ---------------------------------------------------------------- checks before anything is submitted

def check_sweep_options(args, nodes):
    """Checks the options every job's sweep gets with the sweep's own parser, runs nothing."""
    for node in nodes:
        name = node or "NODE"  # --print-script: the node is the job's
        options = [option.replace(NODE_PLACEHOLDER, name) for option in args.sweep_options]
        options += ["--output", str(args.output / name)]
        messages = io.StringIO()
        try:
            with contextlib.redirect_stdout(messages), contextlib.redirect_stderr(messages):
                parse_sweep_args(options)
        except SystemExit:
            lines = [line for line in messages.getvalue().splitlines() if line.strip()]
            message = lines[-1].partition(": error: ")[2] if lines and ": error: " in lines[-1] else \
                "not options of tools/sweep (tools/sweep --help lists them)"
            by_node = node and any(NODE_PLACEHOLDER in option for option in args.sweep_options)
            where = f" on {node}" if by_node else ""
            raise ClusterError(f"tools/sweep would refuse its options{where}: {message}")


# ---------------------------------------------------------------- batch scripts

def check_line(text, what):
    """A value that a batch script can hold: sbatch reads the script line by line."""
    if "\n" in text or "\r" in text:
        raise ClusterError(f"a batch script can't hold a line break in {what}: {text!r}")
    return text


# What an #SBATCH line may hold unquoted: no spaces, quotes, backslashes or comment signs.
DIRECTIVE_PLAIN = re.compile(r"[\w@%+=:,./-]+")


def directive_word(text):
    """text as one argument of an #SBATCH line. sbatch splits such a line at spaces, takes quotes
    and backslash escapes, and drops what follows a # outside quotes; in double quotes, a backslash
    takes the next character as it is."""
    if DIRECTIVE_PLAIN.fullmatch(text):
        return text
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def log_pattern(path):
    """A path as sbatch's --output takes it: a % there starts a replacement such as %j, and a
    backslash, which Slurm drops, turns the replacements off."""
    if "\\" in str(path):
        raise ClusterError(f"Slurm can't write a job's log in a path with a backslash: {path}")
    return str(path).replace("%", "%%")



def shell_word(text):
    """text as one shell word, with {node} standing for the job's node."""
    pieces = text.split(NODE_PLACEHOLDER)
    return '"$node"'.join(shlex.quote(piece) if piece else "" for piece in pieces) or "''"


def sbatch_options(args):
    options = [f"--{name}={value}" for name, value in
               (("partition", args.partition), ("account", args.account), ("time", args.time)) if value]
    return options + args.sbatch_option


def sbatch_directive(option):
    """An #SBATCH line that sbatch reads as the one argument option."""
    check_line(option, "an sbatch option")
    name, equals, value = option.partition("=")
    if equals and DIRECTIVE_PLAIN.fullmatch(name):
        return f"#SBATCH {name}={directive_word(value)}"
    return f"#SBATCH {directive_word(option)}"


def batch_script(args, node):
    """The job that runs the sweep on node, or on whichever node it gets when node is None."""
    output = args.output
    if node is None:
        header = ["--job-name=sweep", f"--output={log_pattern(output)}/sweep-%j.log"]
        node_line = 'node=$SLURMD_NODENAME'
    else:
        header = [f"--job-name=sweep-{node}", f"--nodelist={node}", f"--output={log_pattern(output / node)}.log"]
        node_line = f"node={shlex.quote(node)}"
    header += ["--nodes=1", "--ntasks=1", "--exclusive", f"--chdir={Path.cwd()}"] + sbatch_options(args)
    for option in args.sweep_options + [str(SWEEP)]:
        check_line(option, "an option of the sweep")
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
        fields = line.split("|", 2)
        if len(fields) == 3:
            states[fields[0]] = (fields[1], fields[2])
    missing = [job for job in job_ids if job not in states]
    if missing:  # ended long enough ago to leave the queue: ask the accounting
        result = slurm("sacct", "--noheader", "--allocations", "--parsable2", f"--jobs={','.join(missing)}",
                       "--format=JobID,State,Reason")
        for line in result.stdout.splitlines():
            job, state, reason = (line.split("|") + ["", ""])[:3]
            if job in missing and state.split():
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
    try:
        result = slurm("scancel", *running)
    except ClusterError as error:
        print(f"sweep-cluster: {error}; the jobs stay queued", file=sys.stderr, flush=True)
        return
    if result.returncode != 0:
        print(f"sweep-cluster: scancel: {result.stderr.strip() or f'status {result.returncode}'}",
              file=sys.stderr, flush=True)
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


def submit_all(scripts, jobs, output):
    """Submits the jobs, one by one, into jobs; when sbatch refuses one, cancels those submitted."""
    for node, script in scripts.items():
        try:
            job_id = submit(script)
        except ClusterError as error:
            raise ClusterError(f"{node}: sbatch refused the job: {error}")
        jobs.append(Job(node, job_id))
    print(f"sweep-cluster: {len(jobs)} job{'' if len(jobs) == 1 else 's'} submitted (" +
          ", ".join(f"{job.node} {job.id}" for job in jobs) + f"), results under {output}", flush=True)


def main(argv):
    args = parse_args(argv)
    stop_on_signals()
    jobs = []
    try:
        check_output_folder(args.output)
        if args.print_script:
            check_sweep_options(args, [None])
            print(batch_script(args, None), end="")
            return 0
        nodes = args.nodes or nodes_of_partition(args.partition, args.count)
        check_sweep_options(args, nodes)
        # Every script is made, and so checked, before the first one is submitted.
        scripts = {node: batch_script(args, node) for node in nodes}
        if args.dry_run:
            print("\n".join(scripts.values()), end="")
            return 0
        make_output_folder(args.output)
        submit_all(scripts, jobs, args.output)
        try:
            wait(jobs, args.poll)
        except KeyboardInterrupt:
            cancel(jobs)
            report(args, jobs)
            return EXIT_INTERRUPTED
        return report(args, jobs)
    except (ClusterError, ResultError) as error:
        print(f"sweep-cluster: {error}", file=sys.stderr, flush=True)
        cancel(jobs)
        return EXIT_FAILED
    except KeyboardInterrupt:
        cancel(jobs)
        return EXIT_INTERRUPTED
    except BaseException:
        cancel(jobs)  # whatever went wrong, nothing submitted stays queued
        raise
