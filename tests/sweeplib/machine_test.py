"""Tests of the machine facts the sweep records (sweeplib.machine): on lscpu's outputs for a 64-bit
Arm node, tests/sweeplib/arm-node/, a 4-core Neoverse N1 (the shape of an AWS Graviton2 instance)
that lscpu 2.38 printed from the node's /proc/cpuinfo and /sys (`lscpu --sysroot`), and on this
machine.

Usage: machine_test.py [unittest arguments]
"""

import os
import sys
import unittest
from pathlib import Path
from unittest import mock

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, str(Path(__file__).resolve().parent.parent.parent / "tools"))
from sweeplib import machine  # noqa: E402

ARM_NODE = Path(__file__).resolve().parent / "arm-node"


class Topology(unittest.TestCase):
    def test_lscpu_names_the_arm_core_and_counts_the_node(self):
        outputs = [(ARM_NODE / name).read_text() for name in ("lscpu.json", "lscpu-parse.txt", "lscpu-caches.json")]
        topology = machine.topology_of(*outputs)
        # The first processor's features: the dot product the neon-dotprod path needs among them.
        self.assertEqual(topology.pop("features")[:3], ["fp", "asimd", "evtstrm"])
        self.assertEqual(topology, {
            "processor": "Neoverse-N1", "sockets": 1, "numa_nodes": 1, "cores": 4, "processing_units": 4,
            "caches": [{"name": "L1d", "size": 65536, "count": 4}, {"name": "L1i", "size": 65536, "count": 4},
                       {"name": "L2", "size": 1048576, "count": 4}, {"name": "L3", "size": 33554432, "count": 1}]})

    def test_this_machines_topology_or_why_there_is_none(self):
        record = machine.machine_record()
        self.assertNotIn("topology_missing", record)
        self.assertGreaterEqual(record["topology"]["processing_units"], record["available_processors"])
        self.assertLessEqual(record["topology"]["cores"], record["topology"]["processing_units"])
        with mock.patch.dict(os.environ, PATH="/nonexistent"):
            self.assertEqual(machine.read_topology()[0], None)
            self.assertRegex(machine.read_topology()[1], r"^lscpu gave no topology: .*lscpu")


if __name__ == "__main__":
    unittest.main()
