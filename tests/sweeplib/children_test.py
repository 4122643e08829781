"""Tests of what the tools start (sweeplib.children): a child and everything it started end with the
tool's interruption, whatever moment it comes at, an interrupted configure keeps its log, and a file
that can't be started is refused in one line naming the run, on a fixture build folder.

Usage: children_test.py [unittest arguments]
"""

import contextlib
import io
import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path
from unittest import mock

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, str(Path(__file__).resolve().parent.parent.parent / "tools"))
from sweeplib import children, cli, compilers  # noqa: E402
from sweeplib.record import Build  # noqa: E402
from sweeplib.runner import Runner, Series, Step, SweepError, run_tool  # noqa: E402

# A child that starts a grandchild in its group, notes both, and waits.
FAMILY = """\
#!/bin/sh
sleep 300 &
echo "$$ $!" > {marker}.tmp && mv {marker}.tmp {marker}
wait
"""


def alive(pid):
    """Whether pid is a process that has not ended (a zombie has)."""
    try:
        return Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()[0] != "Z"
    except (FileNotFoundError, IndexError):
        return False


class Stopping(unittest.TestCase):
    """Each case interrupts the test's own process as the tools are interrupted, with their handlers."""

    def setUp(self):
        self.root = Path(self.enterContext(tempfile.TemporaryDirectory()))
        handlers = {number: signal.getsignal(number) for number in children.STOPS}
        self.addCleanup(lambda: [signal.signal(number, handler) for number, handler in handlers.items()])
        cli.stop_on_signals()
        self.marker = self.root / "family"
        self.script = self.root / "family.sh"
        self.script.write_text(FAMILY.format(marker=self.marker))
        self.script.chmod(0o755)

    def signal_when_started(self, number):
        """Sends the signal to this process once the family has noted itself."""
        subprocess.Popen(["sh", "-c", f"while [ ! -e {self.marker} ]; do sleep 0.01; done; kill -{number} {os.getpid()}"])

    def running_family(self):
        """The family's processes still running, which a failed case then ends."""
        running = [pid for pid in map(int, self.marker.read_text().split()) if alive(pid)]
        for pid in running:
            os.kill(pid, signal.SIGKILL)
        return running

    def test_an_interrupt_ends_the_childs_whole_group_before_the_tool_goes_on(self):
        real_popen = subprocess.Popen

        def popen_then_signal(number):
            # The signal comes the moment the child exists, before the tool holds its Popen.
            def popen(*arguments, **options):
                process = real_popen(*arguments, **options)
                while not self.marker.exists():
                    time.sleep(0.01)
                os.kill(os.getpid(), number)
                return process
            return popen

        for number in children.STOPS:
            for moment in ("while it runs", "as it starts"):
                with self.subTest(signal=signal.Signals(number).name, moment=moment):
                    self.marker.unlink(missing_ok=True)
                    with contextlib.ExitStack() as stack:
                        if moment == "as it starts":
                            stack.enter_context(mock.patch("subprocess.Popen", popen_then_signal(number)))
                        else:
                            self.signal_when_started(number)
                        with self.assertRaises(KeyboardInterrupt):
                            children.run([str(self.script)], capture_output=True)
                    self.assertEqual(self.running_family(), [])

    def test_an_interrupted_configure_leaves_no_folder_and_keeps_its_log_beside_it(self):
        # A cmake that writes a line, starts a grandchild and waits: configure is interrupted in it.
        fake = self.root / "path" / "cmake"
        fake.parent.mkdir()
        fake.write_text(f"#!/bin/sh\necho 'configuring'\nexec {self.script}\n")
        fake.chmod(0o755)
        compiler = compilers.Compiler("fake", "c++", self.root / "build-fake")
        for number in children.STOPS:
            with self.subTest(signal=signal.Signals(number).name):
                self.marker.unlink(missing_ok=True)
                self.signal_when_started(number)
                with (mock.patch.dict(os.environ, PATH=f"{fake.parent}:{os.environ['PATH']}"),
                      contextlib.redirect_stderr(io.StringIO()), self.assertRaises(KeyboardInterrupt)):
                    compilers.configure(compiler, Path("/usr/bin/c++"))
                self.assertFalse(compiler.folder.exists())
                log = self.root / "build-fake.log"
                self.assertRegex(log.read_text(), r"^\$ cmake --fresh .*\nconfiguring\n")
                self.assertEqual(self.running_family(), [])
                log.unlink()


def elf_head(path):
    """The start of a real program, its ELF header whole and its program headers cut."""
    with open(path, "rb") as file:
        return file.read(100)


class Unstartable(unittest.TestCase):
    def test_a_program_or_tool_that_cant_be_started_is_refused_in_one_line_naming_the_run(self):
        root = Path(self.enterContext(tempfile.TemporaryDirectory()))
        (root / "bin").mkdir()
        record = {"programs": [{"name": "smooth3", "version": 3, "path": "/orig/bin/smooth3"}],
                  "tools": {"region_cost": "/orig/bin/region-cost"}}
        build = Build("b", root, record)
        runner = Runner({}, root, root / "out")
        picture = root / "Zelbo.ppm"
        picture.write_text("P3\n1 1\n255\n0 0 0\n")
        runner.add_series(0, build, Series("bundled", mock.Mock(path=picture), ("smooth3",)))
        cases = [
            ("truncated", lambda path: path.write_bytes(elf_head(sys.executable)), 0o755, "Exec format error"),
            ("a text without #!", lambda path: path.write_text("echo hi\n"), 0o755, "Exec format error"),
            ("empty", lambda path: path.write_bytes(b""), 0o755, "Exec format error"),
            ("no run bit", lambda path: path.write_text("#!/bin/sh\n"), 0o644, "Permission denied"),
            ("missing", lambda path: None, None, "No such file or directory"),
        ]
        for name, make, mode, why in cases:
            for program, step in (("smooth3", Step(build, "bundled", "smooth3", 1, 0, "warm-up")),
                                  ("region-cost", Step(build, "plain", "region-cost", 2, 0, "warm-up"))):
                with self.subTest(name, program=program):
                    path = root / "bin" / program
                    path.unlink(missing_ok=True)
                    make(path)
                    if mode is not None:
                        path.chmod(mode)
                    with self.assertRaises(SweepError) as raised:
                        runner.run(step)
                    where = ("smooth3 at 1 thread (b, bundled picture, warm-up)" if program == "smooth3"
                             else "region-cost plain at 2 threads (b)")
                    self.assertEqual(str(raised.exception), f"{where}: cannot run {path}: {why}")
            with self.subTest(name, tool="run_tool"):
                with self.assertRaisesRegex(SweepError, rf"^window-path failed: cannot run {path}: {why}$"):
                    run_tool([str(path)], "window-path failed")


if __name__ == "__main__":
    unittest.main()
