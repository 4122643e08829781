"""Tests of tools/bench-speed's command on fixture build folders: it runs the programs of the folder
it is given, whatever paths the folder's record holds, and refuses what it can't use in one line.

Usage: bench_speed_test.py [unittest arguments]
"""

import json
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
HERE = Path(__file__).resolve().parent
BENCH_SPEED = HERE.parent.parent / "tools" / "bench-speed"

MAKE_PICTURE = """\
#!/bin/sh
if [ "$1" = --check ]; then echo "240 180"; else printf 'P3\\n1 1\\n255\\n0 0 0\\n' > "$3"; fi
"""
# A program of a build whose runs print their time as the table's cell alone, or at full resolution.
PROGRAM = "#!/bin/sh\nprintf '\\t\\t0.001{time}'\n"
FULL_TIME = "Tiempo del filtro: 0.001000000\\n"


def fixture_build(folder, time_line):
    """A build folder whose record, as in a moved build, names programs in another folder."""
    (folder / "bin").mkdir(parents=True)
    record = json.loads((HERE / "one" / "result.json").read_text())["builds"][0]["record"]
    (folder / "suite.json").write_text(json.dumps(record))
    files = {Path(entry["path"]).name: PROGRAM.format(time=time_line) for entry in record["programs"]}
    files[Path(record["tools"]["make_picture"]).name] = MAKE_PICTURE
    for name, text in files.items():
        (folder / "bin" / name).write_text(text)
        (folder / "bin" / name).chmod(0o755)
    return folder


class Command(unittest.TestCase):
    def test_bad_options_and_builds_are_refused_in_one_line_and_the_folders_own_programs_run(self):
        root = Path(self.enterContext(tempfile.TemporaryDirectory()))
        build = fixture_build(root / "build", FULL_TIME)
        before = fixture_build(root / "before", FULL_TIME)
        cells_only = fixture_build(root / "cells-only", "")
        cases = [
            ([build, "--widths", "--rounds", "0"], 2, r"^tools/bench-speed: error: argument --rounds: must be from 1 to \d+: 0$"),
            ([build, "--threads", ""], 2, r"^tools/bench-speed: error: argument --threads: not a comma-separated list of thread counts"),
            ([build, "--off-cost", before, "--max-threads", "smooth3"], 2,
             r"^tools/bench-speed: error: argument --max-threads: not PROGRAM=N"),
            ([root / "nowhere"], 1, rf"^bench-speed: no suite.json in {root / 'nowhere'}"),
            ([build, "--off-cost", cells_only, "--threads", "1", "--rounds", "1"], 1,
             rf"^bench-speed: {cells_only / 'bin' / 'smooth3'} printed no filter time at full resolution"),
            ([build, "--off-cost", before, "--threads", "1", "--rounds", "1"], 0, None),
        ]
        for arguments, status, line in cases:
            with self.subTest(arguments=arguments):
                result = subprocess.run([sys.executable, BENCH_SPEED, *arguments], capture_output=True, text=True)
                self.assertEqual(result.returncode, status, result.stderr)
                if line is None:
                    self.assertRegex(result.stdout, r"smooth4, 2000 x 1500, 1 thread \(0\.0010 s\) asked / unasked")
                else:
                    self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
                    self.assertRegex(result.stderr, line)


if __name__ == "__main__":
    unittest.main()
