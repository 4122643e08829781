"""Tests of the programs a history of sweeps keeps (sweeplib.history) on fixture folders: every
sweep's and the store's files are their own, and an earlier sweep's programs run again only while
they hold what was kept, else its figures are recalled, naming the file that changed.

Usage: history_test.py [unittest arguments]
"""

import os
import sys
import tempfile
import unittest
from pathlib import Path

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, str(Path(__file__).resolve().parent.parent.parent / "tools"))
from sweeplib import history  # noqa: E402

HOST = "here"


class KeptPrograms(unittest.TestCase):
    def setUp(self):
        self.root = Path(self.enterContext(tempfile.TemporaryDirectory()))
        self.build = self.root / "build" / "bin"
        self.build.mkdir(parents=True)
        for name in ("smooth3", "smooth4"):
            (self.build / name).write_text(f"#!/bin/sh\necho {name}\n")
        self.history = self.root / "build" / "sweep"
        self.history.mkdir()

    def keep(self, name):
        folder = self.history / name
        folder.mkdir()
        return folder, history.keep_programs(self.history, folder, sorted(self.build.iterdir()))

    def test_each_sweep_and_the_store_hold_copies_of_their_own(self):
        first, kept = self.keep("first")
        second, _ = self.keep("second")
        store = self.history / history.STORE / kept["smooth4"]
        for path in (first / "bin" / "smooth4", second / "bin" / "smooth4", store):
            with self.subTest(path=path.relative_to(self.history)):
                self.assertEqual(path.stat().st_nlink, 1)
                self.assertEqual(path.stat().st_mode & 0o777, 0o555)
        # Written over in place, as cp does (root writes a read-only file too).
        os.chmod(first / "bin" / "smooth4", 0o755)
        (first / "bin" / "smooth4").write_bytes((self.build / "smooth3").read_bytes())
        self.assertEqual(history.sha256_of(store), kept["smooth4"])
        self.assertEqual((second / "bin" / "smooth4").read_bytes(), (self.build / "smooth4").read_bytes())

    def test_a_stored_content_that_was_written_over_is_stored_again(self):
        _, kept = self.keep("first")
        store = self.history / history.STORE / kept["smooth4"]
        os.chmod(store, 0o755)
        store.write_text("spoilt")
        later, again = self.keep("later")
        self.assertEqual(again, kept)
        self.assertEqual(history.sha256_of(store), kept["smooth4"])
        self.assertEqual(history.sha256_of(later / "bin" / "smooth4"), kept["smooth4"])

    def test_the_kept_programs_run_again_only_while_they_hold_what_was_kept(self):
        def overwrite(path):
            os.chmod(path, 0o755)
            path.write_bytes((self.build / "smooth3").read_bytes())

        def replace_by_a_longer_one(path):
            longer = path.with_name("new")
            longer.write_bytes(path.read_bytes() + b"\n")
            longer.chmod(0o755)
            longer.replace(path)

        def truncate(path):
            os.chmod(path, 0o755)
            path.write_bytes(path.read_bytes()[:8])

        cases = [
            ("untouched", lambda path: None, None),
            ("written over in place", overwrite, "has changed since it was kept"),
            ("replaced by mv, a byte longer", replace_by_a_longer_one, "has changed since it was kept"),
            ("truncated", truncate, "has changed since it was kept"),
            ("unreadable", lambda path: path.chmod(0), "can't be read" if os.geteuid() else None),
            ("removed", lambda path: path.unlink(), None),
        ]
        for number, (name, change, words) in enumerate(cases):
            with self.subTest(name):
                folder, kept = self.keep(f"sweep{number}")
                record = {"programs": [{"name": name, "path": f"/elsewhere/bin/{name}"} for name in kept],
                          "tools": {}}
                earlier = {"machine": {"host": HOST}, "baseline": None,
                           "builds": [{"label": "b", "folder": "/elsewhere", "record": record, "kept": kept}]}
                path = folder / "bin" / "smooth4"
                change(path)
                build, recalled = history.earlier_build(folder, earlier, HOST, ["b"])
                if name == "removed":
                    self.assertEqual(recalled, f"its programs are gone ({path})")
                elif words is None:
                    self.assertEqual((build.folder, recalled), (folder, None))
                else:
                    self.assertIsNone(build)
                    self.assertRegex(recalled, rf"^its programs are not those it ran: {path} {words}")
                path.unlink(missing_ok=True)


if __name__ == "__main__":
    unittest.main()
