"""Runs tools/sweep on Slurm nodes, one exclusive job per node, and reports them side by side.

docs/cluster.md tells what the nodes must share and what each job runs.
"""

import argparse
import contextlib
import dataclasses
import re
import select
import shlex
import subprocess
import sys
from pathlib import Path

from . import TOOLS, Refusal, children
from .cli import EXIT_FAILED, EXIT_INTERRUPTED, check_sweep_args, path_argument, positive_int, sweep_parser
from .results import check_output_folder, make_output_folder

SWEEP = TOOLS / "sweep"
SWEEP_REPORT = TOOLS / "sweep-report"
NODE_PLACEHOLDER = "{node}"
LOG_LINES = 15
EXIT_USAGE = 2
# Nodes of a partition that can take a job now or later; down, drained and failed ones can't.
USABLE_NODE_STATES = ("idle", "mix", "alloc", "comp")


class ClusterError(Refusal):
    """Slurm refused something or the options don't fit: the message says which."""


class Parser(argparse.ArgumentParser):
    """Says what doesn't fit in one line, without the usage, and on which node when only that node's
    options don't fit."""

    node = None

    def error(self, message):
        where = f"on {self.node}: " if self.node else ""
        self.exit(EXIT_USAGE, f"sweep-cluster: {where}{message} ({self.prog} --help lists the options)\n")


class Once(argparse.Action):
    """An option that may be given once: the sweep has one of the same name."""

    def __call__(self, parser, namespace, values, option_string=None):
        if getattr(namespace, self.dest, None) is not None:
            parser.error(f"give {option_string} once: it is sweep-cluster's, and the sweep's is OUTPUT/NODE")
        setattr(namespace, self.dest, values)


def cluster_parser(*parents):
    """sweep-cluster's options, and with the sweep's parser as parent the sweep's too, but its --output;
    without, its parse_known_args leaves the sweep's options as given."""
    parser = Parser(
        prog="tools/sweep-cluster", allow_abbrev=False, parents=parents, add_help=bool(parents),
        conflict_handler="resolve", description=__doc__.split("\n\n")[0],
        formatter_class=argparse.RawDescriptionHelpFormatter,
        epilog=f"""\
Every option of tools/sweep goes to the sweep in each job; in those,
{NODE_PLACEHOLDER} stands for the job's node, so that nodes of different
processors can each run a build of their own (--build /shared/build-{NODE_PLACEHOLDER}).
sbatch --wait submits each job and waits for it; a line says how each job
ended. A failed or cancelled job is named with the last lines of its log and
the exit status is 1; Ctrl-C cancels the submitted jobs and reports the ones
that finished.

examples:
  tools/sweep-cluster --nodes c01,g07 --partition batch --time 30:00 --output /shared/runs/today \\
      --build /shared/suite/build --threads 1,4,16
  tools/sweep-cluster --partition batch --count 4 --account hpc42 --output /shared/runs/four \\
      --build /shared/suite/build-{NODE_PLACEHOLDER} --smooth1-max-threads 4
  tools/sweep-cluster --print-script --output /shared/runs/by-hand --build /shared/suite/build > job.sh""")
    own = parser.add_argument_group("sweep-cluster's own options (the others go to each node's sweep, "
                                    "which takes its defaults on its node)")
    where = own.add_mutually_exclusive_group()
    where.add_argument("--nodes", type=parse_node_list, metavar="LIST",
                       help="comma-separated node names, one job on each")
    where.add_argument("--count", type=positive_int, metavar="N",
                       help="run on N usable nodes of --partition, idle ones first")
    own.add_argument("--output", type=lambda text: Path(path_argument(text)), required=True, action=Once,
                     metavar="DIR", help="shared folder for the nodes' result folders, their logs and the report")
    own.add_argument("--partition", metavar="NAME", help="sbatch --partition")
    own.add_argument("--account", metavar="NAME", help="sbatch --account")
    own.add_argument("--time", metavar="LIMIT", help="sbatch --time, the time limit of each job")
    own.add_argument("--sbatch-option", action="append", default=[], metavar="OPTION",
                     help="one more sbatch option for every job, such as --sbatch-option=--qos=short; "
                          "repeat for several")
    own.add_argument("--dry-run", action="store_true",
                     help="print the batch script of each node and submit nothing")
    own.add_argument("--print-script", action="store_true",
                     help="print one batch script that runs the sweep on whichever node it gets, "
                          "for submitting by hand (sbatch -w NODE script)")
    return parser


def parse_args(parser, argv):
    """The options, checked as the sweep checks its own; args.sweep_options: the sweep's as given."""
    args = check_sweep_args(parser, parser.parse_args(argv))
    if not args.print_script and not args.nodes and not args.count:
        parser.error("give --nodes LIST, --count N with --partition, or --print-script")
    if args.count and not args.partition:
        parser.error("--count needs --partition")
    for option in args.sbatch_option:
        if not option.startswith("-"):
            parser.error(f"--sbatch-option takes one sbatch option, such as --qos=short, not {option!r}")
    args.sweep_options = cluster_parser().parse_known_args(argv)[1]
    return args


def check_node_options(parser, argv, nodes):
    """Each node's sweep options, with {node} standing for the node, as the sweep checks them."""
    for node in nodes:
        parser.node = node
        check_sweep_args(parser, parser.parse_args([option.replace(NODE_PLACEHOLDER, node) for option in argv]))
    parser.node = None


def parse_node_list(text):
    nodes = [node.strip() for node in text.split(",")]
    if not all(re.fullmatch(r"[\w.\-]+", node) for node in nodes):
        raise argparse.ArgumentTypeError(f"not a comma-separated list of node names, one name each "
                                         f"(ranges such as c[01-04] written out): {text!r}")
    if len(set(nodes)) != len(nodes):
        raise argparse.ArgumentTypeError(f"a node is named twice: {text!r}")
    return nodes


# ---------------------------------------------------------------- batch scripts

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


def sbatch_directive(option):
    """An #SBATCH line that sbatch reads as the one argument option."""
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
    header += ["--nodes=1", "--ntasks=1", "--exclusive", f"--chdir={Path.cwd()}"]
    header += [f"--{name}={value}" for name, value in
               (("partition", args.partition), ("account", args.account), ("time", args.time)) if value]
    header += args.sbatch_option
    for value in header + args.sweep_options:  # sbatch reads the script line by line
        if "\n" in value or "\r" in value:
            raise ClusterError(f"a batch script can't hold a line break: {value!r}")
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

def slurm(*command):
    try:
        return children.run(command, capture_output=True, text=True, stdin=subprocess.DEVNULL)
    except children.Unstartable:
        raise ClusterError(f"{command[0]} not found: this machine is not a Slurm submit host") from None


def nodes_of_partition(partition, count):
    result = slurm("sinfo", "--noheader", "--Node", f"--partition={partition}", "--format=%N %t")
    if result.returncode != 0:
        raise ClusterError(f"sinfo: {result.stderr.strip()}")
    # A node's state, without the signs of its flags (not responding, powered down, ...).
    states = {node: state.rstrip("*~#!%$@^-") for node, state in map(str.split, result.stdout.splitlines())}
    usable = sorted((node for node, state in states.items() if state in USABLE_NODE_STATES),
                    key=lambda node: states[node] != "idle")
    if len(usable) < count:
        raise ClusterError(f"partition {partition} has {len(usable)} usable nodes, not {count}")
    return usable[:count]


@dataclasses.dataclass
class Job:
    node: str
    id: str
    sbatch: subprocess.Popen  # sbatch --wait, which ends with the job and takes its exit status
    cancelled: bool = False
    status: int | None = None  # sbatch's, once its end is reported

    @property
    def done(self):
        return self.status == 0 and not self.cancelled

    def outcome(self):
        end = "cancelled" if self.cancelled else "done" if self.done else f"failed (exit status {self.status})"
        return f"{self.node}: job {self.id} {end}"


def submit(node, script):
    """node's job, submitted; sbatch --wait prints its id at once and ends when the job ends."""
    try:
        # A process group of its own: Ctrl-C reaches this tool, which cancels the job, not sbatch; one
        # that comes before the job's id is read ends sbatch.
        with children.started(["sbatch", "--wait", "--parsable"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, text=True) as sbatch:
            with contextlib.suppress(BrokenPipeError):
                sbatch.stdin.write(script)
                sbatch.stdin.close()
            job_id = sbatch.stdout.readline().strip().split(";")[0]
    except children.Unstartable:
        raise ClusterError("sbatch not found: this machine is not a Slurm submit host") from None
    if not job_id:
        status = sbatch.wait()
        raise ClusterError(f"{node}: sbatch refused the job: {sbatch.stderr.read().strip() or f'status {status}'}")
    return Job(node, job_id, sbatch)


def finish(job):
    """Waits for the job's end, unless already reported, and says how it ended."""
    if job.status is None:
        job.status = job.sbatch.wait()
        print(job.outcome(), flush=True)


def wait(jobs):
    """Says how each job ended as it ends, when its sbatch closes its output."""
    waiting = {job.sbatch.stdout: job for job in jobs}
    while waiting:
        for output in select.select(list(waiting), [], [])[0]:
            finish(waiting.pop(output))


def cancel(jobs):
    """Cancels the jobs that haven't ended, by their ids, and says how each job ended."""
    running = [job for job in jobs if job.sbatch.poll() is None]
    if running:
        print(f"sweep-cluster: cancelling jobs {' '.join(job.id for job in running)}", file=sys.stderr, flush=True)
        result = slurm("scancel", *(job.id for job in running))
        if result.returncode != 0:
            print(f"sweep-cluster: scancel: {result.stderr.strip() or f'status {result.returncode}'}",
                  file=sys.stderr, flush=True)
    for job in running:
        job.cancelled = True
        job.sbatch.terminate()  # it would only wait for Slurm to note the cancellation
    for job in jobs:
        finish(job)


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
        print(f"sweep-cluster: {job.outcome()}; the last lines of {log}:", file=sys.stderr)
        print("\n".join("    " + line for line in log_tail(log)), file=sys.stderr, flush=True)
    folders = [str(args.output / job.node) for job in jobs if job.done]
    if folders:
        if children.run([str(SWEEP_REPORT), "--output", str(args.output)] + folders).returncode != 0:
            return EXIT_FAILED
    else:
        print("sweep-cluster: no job succeeded, nothing to report", file=sys.stderr)
    return EXIT_FAILED if failed else 0


def main(argv):
    parser = cluster_parser(sweep_parser(add_help=False))
    args = parse_args(parser, argv)
    jobs = []
    try:
        check_output_folder(args.output)
        if args.print_script:
            print(batch_script(args, None), end="")
            return 0
        nodes = args.nodes or nodes_of_partition(args.partition, args.count)
        check_node_options(parser, argv, nodes)
        # Every script is made, and so checked, before the first one is submitted.
        scripts = {node: batch_script(args, node) for node in nodes}
        if args.dry_run:
            print("\n".join(scripts.values()), end="")
            return 0
        make_output_folder(args.output)
        for node, script in scripts.items():
            jobs.append(submit(node, script))
        print(f"sweep-cluster: {len(jobs)} job{'' if len(jobs) == 1 else 's'} submitted (" +
              ", ".join(f"{job.node} {job.id}" for job in jobs) + f"), results under {args.output}", flush=True)
        try:
            wait(jobs)
        except KeyboardInterrupt:
            cancel(jobs)
            report(args, jobs)
            return EXIT_INTERRUPTED
        return report(args, jobs)
    finally:
        cancel(jobs)  # whatever went wrong, nothing submitted stays queued
