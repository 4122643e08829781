"""Tests of the machine facts the sweep records (sweeplib.machine) on the files a 64-bit Arm node
gives: tests/sweeplib/arm-node/ holds a 4-core Neoverse N1 node (the shape of an AWS Graviton2
instance) as Linux's /proc/cpuinfo lays it out on Arm (`cpuinfo`) and as `hwloc-ls --of xml`
(hwloc 2.9) writes its topology (`hwloc.xml`).

Usage: machine_test.py [unittest arguments]
"""

import sys
import tempfile
import unittest
from pathlib import Path

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, str(Path(__file__).resolve().parent.parent.parent / "tools"))
from sweeplib import machine  # noqa: E402

ARM_NODE = Path(__file__).resolve().parent / "arm-node"


class ArmNode(unittest.TestCase):
    def test_cpuinfo_names_the_core_by_its_designer_and_part(self):
        processor = machine.cpuinfo_processor((ARM_NODE / "cpuinfo").read_text())
        self.assertEqual(processor["name"], "Arm Neoverse N1")
        self.assertEqual((processor["implementer"], processor["part"]), ("0x41", "0xd0c"))
        # The first processor's features, once: the dot product the neon-dotprod path needs among them.
        self.assertEqual(processor["features"][:3], ["fp", "asimd", "evtstrm"])
        self.assertIn("asimddp", processor["features"])
        self.assertEqual(len(processor["features"]), len(set(processor["features"])))

    def test_hwloc_topology_counts_the_node_and_names_its_core(self):
        topology = machine.topology_of_xml((ARM_NODE / "hwloc.xml").read_text())
        self.assertEqual(topology, {
            "processor": "Arm Neoverse N1", "sockets": 1, "numa_nodes": 1, "cores": 4,
            "processing_units": 4,
            "caches": [{"name": "L1d", "size": 65536, "count": 4},
                       {"name": "L1i", "size": 65536, "count": 4},
                       {"name": "L2", "size": 1048576, "count": 4},
                       {"name": "L3", "size": 33554432, "count": 1}]})

    def test_reads_the_running_machines_cpuinfo_from_a_file(self):
        processor, missing = machine.read_cpuinfo(ARM_NODE / "cpuinfo")
        self.assertEqual((processor["name"], missing), ("Arm Neoverse N1", None))
        with tempfile.TemporaryDirectory() as scratch:
            empty = Path(scratch) / "cpuinfo"
            empty.write_text("")
            self.assertEqual(machine.read_cpuinfo(empty), (None, f"{empty} names no processor"))
            processor, missing = machine.read_cpuinfo(Path(scratch) / "absent")
            self.assertIsNone(processor)
            self.assertRegex(missing, r"absent can't be read: ")


class Processors(unittest.TestCase):
    """What names a processor, one case per kind of /proc/cpuinfo."""

    CASES = [
        ("x86-64: its model name and flags",
         "processor\t: 0\nvendor_id\t: AuthenticAMD\nmodel name\t: AMD EPYC 7R13 Processor\n"
         "flags\t\t: fpu sse2 avx2 avx512_vnni\n\nprocessor\t: 1\nmodel name\t: other\n",
         {"name": "AMD EPYC 7R13 Processor", "features": ["fpu", "sse2", "avx2", "avx512_vnni"]}),
        ("Arm, a core of the table, numbers in any case",
         "processor\t: 0\nFeatures\t: fp asimd sve2\nCPU implementer\t: 0x41\nCPU part\t: 0xD4F\n",
         {"name": "Arm Neoverse V2", "implementer": "0x41", "part": "0xD4F",
          "features": ["fp", "asimd", "sve2"]}),
        ("Arm, a known designer's unknown part",
         "CPU implementer\t: 0x51\nCPU part\t: 0x123\nFeatures\t: fp\n",
         {"name": "Qualcomm part 0x123", "implementer": "0x51", "part": "0x123", "features": ["fp"]}),
        ("Arm, an unknown designer",
         "CPU implementer\t: 0x99\nCPU part\t: 0x001\n",
         {"name": "implementer 0x99 part 0x001", "implementer": "0x99", "part": "0x001",
          "features": []}),
        ("nothing that names a processor", "processor\t: 0\nBogoMIPS\t: 50.00\n", None),
    ]

    def test_each_kind_of_cpuinfo(self):
        for label, text, expected in self.CASES:
            with self.subTest(label):
                self.assertEqual(machine.cpuinfo_processor(text), expected)

    def test_hwloc_package_without_model_or_numbers_is_an_unknown_model(self):
        xml = ('<topology version="2.0"><object type="Machine"><object type="Package">'
               '<info name="CPUVendor" value="x"/><object type="Core"><object type="PU"/></object>'
               '</object></object></topology>')
        topology = machine.topology_of_xml(xml)
        self.assertEqual((topology["processor"], topology["cores"]), ("unknown model", 1))


if __name__ == "__main__":
    unittest.main()
