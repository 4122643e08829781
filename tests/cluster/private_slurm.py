"""A Slurm of two nodes on this machine, private to one test run.

Munge, slurmctld and two slurmd (node1 and node2) run in the foreground as
children of this process, with their key, configuration, spool, state and
logs in one temporary folder and their ports chosen free. Every process the
daemons start inherits SLURM_CONF, which names that folder: that is how the
teardown finds whatever was left behind. Needs root and Debian's Slurm
(several slurmd on one host, told apart by -N).
"""

import os
import re
import shutil
import signal
import socket
import subprocess
import tempfile
import time
from pathlib import Path

NODES = ("node1", "node2")
DAEMONS = ("munged", "slurmctld", "slurmd")
CLIENTS = ("sbatch", "squeue", "scancel", "sinfo", "scontrol")
STARTUP_SECONDS = 60
STOP_SECONDS = 10


class SlurmUnavailable(Exception):
    """This machine can't run the private Slurm: the message says why."""


class HostForbidsSlurm(SlurmUnavailable):
    """A daemon stopped at a limit of this host, not of Slurm or the test: no
    control groups where Slurm looks for them (a container or a chroot)."""


# What a daemon's log says when the host keeps it from starting.
HOST_LIMITS = re.compile(r"\b(?:error|fatal): .*cgroup.*$", re.IGNORECASE | re.MULTILINE)


def reason_unavailable():
    """Why the private Slurm can't run here, or None when it can."""
    if os.geteuid() != 0:
        return "needs root (munged and slurmd run as root)"
    missing = [name for name in DAEMONS + CLIENTS if shutil.which(name) is None]
    if missing:
        return "no Slurm: " + ", ".join(missing) + " not found (tools/install-deps installs slurm-wlm and munge)"
    return None


def free_ports(count):
    """Ports nothing listens on now; they stay free long enough in practice."""
    sockets = [socket.socket() for _ in range(count)]
    try:
        for sock in sockets:
            sock.bind(("127.0.0.1", 0))
        return [sock.getsockname()[1] for sock in sockets]
    finally:
        for sock in sockets:
            sock.close()


def slurm_conf(folder, controller_port, node_ports, cpus):
    host = socket.gethostname().split(".")[0]
    lines = [
        "ClusterName=private",
        f"SlurmctldHost={host}(127.0.0.1)",
        f"SlurmctldPort={controller_port}",
        "SlurmUser=root",
        "SlurmdUser=root",
        "AuthType=auth/munge",
        "CredType=cred/munge",
        f"AuthInfo=socket={folder / 'munge.socket'}",
        "ProctrackType=proctrack/linuxproc",
        "TaskPlugin=task/none",
        "JobAcctGatherType=jobacct_gather/none",
        "AccountingStorageType=accounting_storage/none",
        "MpiDefault=none",
        "SchedulerType=sched/builtin",
        "SelectType=select/linear",
        "ReturnToService=2",
        # The node's processors as written here, whatever the machine has.
        "SlurmdParameters=config_overrides",
        "MinJobAge=600",
        f"StateSaveLocation={folder / 'state'}",
        f"SlurmdSpoolDir={folder / 'spool' / '%n'}",
        f"SlurmctldPidFile={folder / 'slurmctld.pid'}",
        f"SlurmdPidFile={folder / 'slurmd-%n.pid'}",
        f"SlurmctldLogFile={folder / 'slurmctld.log'}",
        f"SlurmdLogFile={folder / 'slurmd-%n.log'}",
        "SlurmctldDebug=info",
        "SlurmdDebug=info",
    ]
    lines += [f"NodeName={node} NodeHostname={host} NodeAddr=127.0.0.1 Port={port} CPUs={cpus} State=UNKNOWN"
              for node, port in zip(NODES, node_ports)]
    lines.append(f"PartitionName=debug Nodes={','.join(NODES)} Default=YES MaxTime=INFINITE State=UP")
    return "\n".join(lines) + "\n"


def processes_with_marker(marker):
    """Process ids whose environment holds marker, this process left out."""
    found = []
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit() or int(entry.name) == os.getpid():
            continue
        try:
            environment = (entry / "environ").read_bytes()
        except OSError:
            continue
        if marker in environment.split(b"\0"):
            found.append(int(entry.name))
    return found


def stop_process(process):
    """SIGTERM, then SIGKILL if it lingers; by its process id only."""
    if process.poll() is not None:
        return
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(STOP_SECONDS)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


class PrivateSlurm:
    """Starts the daemons on entering, stops them all on leaving, even after a failure."""

    def __init__(self, cpus=2):
        self.cpus = cpus
        self.daemons = []
        self.names = {}  # a daemon's process id: its name, with its node's for slurmd
        self.logs = {}  # a daemon's process id: its own log, then its standard output and error
        self.folder = None
        self.environment = None
        self.leftovers = []

    def __enter__(self):
        reason = reason_unavailable()
        if reason:
            raise SlurmUnavailable(reason)
        self.folder = Path(tempfile.mkdtemp(prefix="private-slurm-"))
        try:
            self._start()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exception):
        try:
            self.cancel_jobs()
        finally:
            for process in reversed(self.daemons):
                stop_process(process)
            self.daemons = []
            self.leftovers = self._kill_leftovers()
            if os.environ.get("KEEP_PRIVATE_SLURM"):
                print(f"the private Slurm's folder, with its logs: {self.folder}", flush=True)
            else:
                shutil.rmtree(self.folder, ignore_errors=True)
        return False

    @property
    def conf(self):
        return self.folder / "slurm.conf"

    def _start(self):
        folder = self.folder
        for sub in ("state", "spool/node1", "spool/node2", "munge"):
            (folder / sub).mkdir(parents=True)
        key = folder / "munge" / "munge.key"
        key.write_bytes(os.urandom(1024))
        key.chmod(0o600)
        controller_port, *node_ports = free_ports(1 + len(NODES))
        self.conf.write_text(slurm_conf(folder, controller_port, node_ports, self.cpus))
        self.environment = dict(os.environ, SLURM_CONF=str(self.conf))

        munged = self._spawn("munged", ["munged", "--foreground", "--force", f"--key-file={key}",
                                         f"--socket={folder / 'munge.socket'}",
                                         f"--pid-file={folder / 'munge' / 'munged.pid'}",
                                         f"--log-file={folder / 'munge' / 'munged.log'}",
                                         f"--seed-file={folder / 'munge' / 'munged.seed'}"],
                             folder / "munge" / "munged.log")
        self._wait_for(lambda: (folder / "munge.socket").exists(), "munged's socket", [munged])
        slurmctld = self._spawn("slurmctld", ["slurmctld", "-D", "-i", "-f", str(self.conf)], folder / "slurmctld.log")
        self._wait_for(lambda: self.run("scontrol", "ping").returncode == 0 and
                       "UP" in self.run("scontrol", "ping").stdout, "slurmctld", [slurmctld])
        nodes = [self._spawn(f"slurmd of {node}", ["slurmd", "-D", "-N", node, "-f", str(self.conf)],
                             folder / f"slurmd-{node}.log") for node in NODES]
        self._wait_for(self._nodes_idle, "both nodes idle", nodes + [slurmctld])

    def _spawn(self, name, command, log):
        """Starts a daemon that writes `log`; its standard output and error go to a file beside it."""
        output = self.folder / (Path(command[0]).name + f"-{len(self.daemons)}.out")
        with open(output, "wb") as sink:
            process = subprocess.Popen(command, env=self.environment, stdin=subprocess.DEVNULL,
                                       stdout=sink, stderr=subprocess.STDOUT, cwd=self.folder)
        self.daemons.append(process)
        self.names[process.pid] = name
        self.logs[process.pid] = [log, output]
        return process

    def _wait_for(self, ready, what, awaited):
        """Waits until ready(); fails with the logs of the daemons that ended, or
        when time is up with those of the `awaited` daemons."""
        deadline = time.monotonic() + STARTUP_SECONDS
        while time.monotonic() < deadline:
            dead = [process for process in self.daemons if process.poll() is not None]
            if dead:
                ended = ", ".join(f"{self.names[process.pid]} (status {process.returncode})" for process in dead)
                logs = self._logs_of(dead)
                limit = HOST_LIMITS.search(logs)
                if limit:
                    raise HostForbidsSlurm(f"this host keeps Slurm from starting: {ended} ended saying "
                                           f"\"{limit.group(0).strip()}\"")
                raise SlurmUnavailable(f"{ended} ended while waiting for {what}:\n{logs}")
            if ready():
                return
            time.sleep(0.2)
        raise SlurmUnavailable(f"no {what} after {STARTUP_SECONDS} s:\n" + self._logs_of(awaited))

    def _logs_of(self, processes):
        """The last lines of each one's log and of its standard output and error, when not empty."""
        parts = []
        for process in processes:
            for path in self.logs[process.pid]:
                lines = tail(path) if path.exists() else ""
                if lines:
                    parts.append(f"the last lines of {path}:\n{lines}")
        return "\n".join(parts) or "their logs are empty"

    def _nodes_idle(self):
        states = self.run("sinfo", "--noheader", "--Node", "--format=%N %t").stdout.split()
        return states.count("idle") == len(NODES)

    def run(self, *command, check=False):
        """A Slurm client against this Slurm; output as text."""
        return subprocess.run(command, env=self.environment, capture_output=True, text=True, check=check)

    def active_jobs(self):
        return self.run("squeue", "--noheader", "--format=%i").stdout.split()

    def cancel_jobs(self):
        """Cancels every job and waits, a while, for their end."""
        if not self.daemons or self.environment is None:
            return
        jobs = self.active_jobs()
        if jobs:
            self.run("scancel", *jobs)
        deadline = time.monotonic() + STOP_SECONDS
        while self.active_jobs() and time.monotonic() < deadline:
            time.sleep(0.2)

    def _kill_leftovers(self):
        """Kills, by id, whatever still carries this Slurm's marker; returns their ids."""
        if self.environment is None:
            return []
        marker = f"SLURM_CONF={self.conf}".encode()
        leftovers = processes_with_marker(marker)
        for pid in leftovers:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        return leftovers


def tail(path, lines=15):
    try:
        return "\n".join(Path(path).read_text(errors="replace").splitlines()[-lines:])
    except OSError as error:
        return str(error)
