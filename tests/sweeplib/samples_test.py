"""Tests of the sample folders in docs/ and the README's blocks quoted from them (sweeplib.samples):
each summary.md is what sweep-report writes from its result.json today, the README quotes the
samples as they are and gives the sweeps that made them, and the marked blocks are rewritten in
place or refused.

Usage: samples_test.py [unittest arguments]
"""

import re
import sys
import unittest
from pathlib import Path

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, str(Path(__file__).resolve().parent.parent.parent / "tools"))
from sweeplib import samples  # noqa: E402

AGAIN = "tools/make-samples --report-only writes it again"


class Samples(unittest.TestCase):
    def test_each_summary_is_what_the_report_writes_from_its_result(self):
        for sample in samples.SAMPLES:
            with self.subTest(sample.name):
                folder = samples.DOCS / sample.name
                self.assertEqual((folder / "summary.md").read_text().splitlines(), samples.summary_of(folder).splitlines(),
                                 AGAIN)

    def test_the_readme_quotes_the_samples_as_they_are(self):
        text = samples.README.read_text()
        self.assertEqual(text.splitlines(), samples.with_blocks(text, samples.quoted_blocks()).splitlines(), AGAIN)

    def test_the_readme_gives_the_sweep_that_made_each_sample(self):
        commands = re.sub(r"\\\n\s*", "", samples.README.read_text())
        for sample in samples.SAMPLES:
            with self.subTest(sample.name):
                self.assertIn(" ".join(("tools/sweep", *sample.sweep)), commands)


class Blocks(unittest.TestCase):
    def test_a_marked_block_is_rewritten_in_place(self):
        text = "before\n<!-- tools/make-samples: a -->\nold\nlines\n<!-- tools/make-samples: end -->\nafter\n"
        self.assertEqual(samples.with_blocks(text, {"a": ["new"]}),
                         "before\n<!-- tools/make-samples: a -->\nnew\n<!-- tools/make-samples: end -->\nafter\n")

    def test_refuses_a_block_marked_other_than_once(self):
        block = "<!-- tools/make-samples: {} -->\nold\n<!-- tools/make-samples: end -->\n"
        cases = [("unknown", block.format("a") + block.format("b"), "no block is called 'b'"),
                 ("missing", "no marks\n", "block 'a' is marked 0 times, not once"),
                 ("twice", block.format("a") * 2, "block 'a' is marked 2 times, not once"),
                 ("no end", block.format("a").replace("end", "the end"), "block 'a' is marked 0 times")]
        for name, text, message in cases:
            with self.subTest(name):
                with self.assertRaisesRegex(samples.SampleError, re.escape(message)):
                    samples.with_blocks(text, {"a": ["new"]})


if __name__ == "__main__":
    unittest.main()
