"""The processes the tools start: each in a process group of its own, which the tool ends and waits
for when Ctrl-C or SIGTERM interrupts it (or anything else goes wrong while it runs), so that no
build, probe or program goes on after the tool has exited; a file that can't be started is refused
in one line."""

import contextlib
import os
import signal
import subprocess
import time
from pathlib import Path

from . import Refusal

STOPS = {signal.SIGINT, signal.SIGTERM}
# How long a group has to end after SIGTERM, and after SIGKILL, before the tool stops waiting.
GRACE_SECONDS = 2.0


class Unstartable(Refusal):
    """A file that the system would not start: missing, not runnable, or not a program it can load."""

    def __init__(self, command, why):
        super().__init__(f"cannot run {command}: {why}")
        self.why = why


@contextlib.contextmanager
def held_signals():
    """Ctrl-C and SIGTERM wait, pending, until the block is done."""
    previous = signal.pthread_sigmask(signal.SIG_BLOCK, STOPS)
    try:
        yield
    finally:
        signal.pthread_sigmask(signal.SIG_SETMASK, previous)


def unblock_stops():
    """In the child, before it runs: the signals the tool held while starting it are its own again."""
    signal.pthread_sigmask(signal.SIG_UNBLOCK, STOPS)


@contextlib.contextmanager
def started(command, **options):
    """A Popen of command in a new process group. An interruption that arrives while it starts waits
    until the tool holds the Popen, so that the group is ended whatever moment the signal came at;
    the group is ended and waited for whenever the block is left by an exception."""
    process = None
    try:
        with held_signals():
            try:
                process = subprocess.Popen(command, process_group=0, preexec_fn=unblock_stops, **options)
            except OSError as error:
                raise Unstartable(command[0], error.strerror or str(error)) from None
        yield process
    except BaseException:
        if process is not None:
            end(process)
        raise


def group_running(group):
    """Whether a process of the group still runs: one that has ended and only waits to be reaped by
    its parent (a zombie, such as an orphan that init reaps when it gets to it) holds nothing."""
    try:
        os.killpg(group, 0)
    except ProcessLookupError:
        return False
    for stat in Path("/proc").glob("[0-9]*/stat"):
        try:
            state, _, process_group = stat.read_text().rsplit(")", 1)[1].split()[:3]
        except (OSError, ValueError):
            continue  # ended while read
        if int(process_group) == group and state != "Z":
            return True
    return False


def end(process):
    """Ends the process's group, SIGTERM first and SIGKILL for what is left after a grace, and waits
    until no process of it is left; a second interruption meanwhile waits too."""
    with held_signals():
        for stream in (process.stdin, process.stdout, process.stderr):
            if stream is not None:
                with contextlib.suppress(OSError):
                    stream.close()
        for number in (signal.SIGTERM, signal.SIGKILL):
            with contextlib.suppress(ProcessLookupError):
                os.killpg(process.pid, number)
            deadline = time.monotonic() + GRACE_SECONDS
            while True:
                process.poll()  # the leader, once reaped, no longer holds the group
                if not group_running(process.pid):
                    return
                if time.monotonic() > deadline:
                    break
                time.sleep(0.01)


def run(command, input=None, capture_output=False, **options):
    """subprocess.run's CompletedProcess of command, run in its own group as started() says."""
    if input is not None:
        options["stdin"] = subprocess.PIPE
    if capture_output:
        options.update(stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    with started(command, **options) as process:
        stdout, stderr = process.communicate(input)
    return subprocess.CompletedProcess(command, process.returncode, stdout, stderr)
