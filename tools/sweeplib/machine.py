"""Facts of the machine a sweep runs on: host, kernel, processors, load, the processor as
/proc/cpuinfo and hwloc give it, the topology as hwloc reads it, and the OpenMP variables in force.

An x86-64 processor names its model itself ("model name", hwloc's CPUModel); a 64-bit Arm one
gives its designer's and its part's numbers ("CPU implementer", "CPU part"; hwloc's
CPUImplementer and CPUPart), which name the core."""

import os
import shutil
import subprocess
import xml.etree.ElementTree as ElementTree
from pathlib import Path

# Arm cores by designer and part number, as the Arm Architecture Reference Manual's MIDR_EL1 and
# each core's Technical Reference Manual give them: the servers people benchmark on, and the
# cores that qemu emulates for the cross build's tests.
ARM_IMPLEMENTERS = {0x41: "Arm", 0x46: "Fujitsu", 0x51: "Qualcomm", 0x61: "Apple", 0xc0: "Ampere"}
ARM_PARTS = {(0x41, 0xd03): "Cortex-A53", (0x41, 0xd05): "Cortex-A55", (0x41, 0xd07): "Cortex-A57",
             (0x41, 0xd08): "Cortex-A72", (0x41, 0xd0b): "Cortex-A76", (0x41, 0xd0c): "Neoverse N1",
             (0x41, 0xd40): "Neoverse V1", (0x41, 0xd49): "Neoverse N2", (0x41, 0xd4f): "Neoverse V2",
             (0x41, 0xd8e): "Neoverse N3", (0x41, 0xd84): "Neoverse V3", (0x46, 0x001): "A64FX"}


def number(text):
    """A number as /proc/cpuinfo and hwloc write it, 0x-hex or decimal, or None."""
    try:
        return int(text, 0)
    except (TypeError, ValueError):
        return None


def arm_core_name(implementer, part):
    """The core that an Arm processor's designer and part numbers name, or the numbers themselves."""
    designer, core = number(implementer), number(part)
    if (designer, core) in ARM_PARTS:
        return f"{ARM_IMPLEMENTERS[designer]} {ARM_PARTS[(designer, core)]}"
    return f"{ARM_IMPLEMENTERS.get(designer, f'implementer {implementer}')} part {part}"


def cpuinfo_processor(text):
    """The processor of a /proc/cpuinfo text, from its first processor's lines: its name, what names
    it (an x86-64 model name, an Arm designer and part), and its features (x86-64 "flags", Arm
    "Features"); None where the text names none."""
    first = {}
    for line in text.splitlines():
        if not line.strip():
            if first:
                break
            continue
        key, _, value = line.partition(":")
        first.setdefault(key.strip(), value.strip())
    features = (first.get("flags") or first.get("Features") or "").split()
    if first.get("model name"):
        return {"name": first["model name"], "features": features}
    if "CPU implementer" in first and "CPU part" in first:
        return {"name": arm_core_name(first["CPU implementer"], first["CPU part"]),
                "implementer": first["CPU implementer"], "part": first["CPU part"],
                "features": features}
    return None


def read_cpuinfo(path=Path("/proc/cpuinfo")):
    """The running machine's processor from /proc/cpuinfo, or the reason there is none."""
    try:
        processor = cpuinfo_processor(path.read_text(errors="replace"))
    except OSError as error:
        return None, f"{path} can't be read: {error}"
    return (processor, None) if processor else (None, f"{path} names no processor")


def hwloc_lister():
    return next((shutil.which(name) for name in ("lstopo-no-graphics", "hwloc-ls", "lstopo")
                 if shutil.which(name)), None)


def hwloc_topology():
    """Processor, cores, sockets, NUMA nodes and caches as hwloc reads them, or the reason not."""
    lister = hwloc_lister()
    if lister is None:
        return None, "hwloc is not installed (tools/install-deps installs it)"
    try:
        result = subprocess.run([lister, "--of", "xml"], capture_output=True, text=True)
        topology = topology_of_xml(result.stdout)
    except (OSError, ElementTree.ParseError) as error:
        return None, f"{lister} gave no topology: {error}"
    topology["read_with"] = Path(lister).name
    return topology, None


def package_processor(package):
    """A Package object's processor: its CPUModel, or the core its Arm numbers name."""
    infos = {info.get("name"): info.get("value") for info in package.findall("info")}
    if infos.get("CPUModel"):
        return infos["CPUModel"]
    if infos.get("CPUImplementer") and infos.get("CPUPart"):
        return arm_core_name(infos["CPUImplementer"], infos["CPUPart"])
    return None


def topology_of_xml(text):
    """Processor, cores, sockets, NUMA nodes and caches of hwloc's XML (`hwloc-ls --of xml`)."""
    root = ElementTree.fromstring(text)
    objects = list(root.iter("object"))
    count = lambda kind: sum(1 for item in objects if item.get("type") == kind)  # noqa: E731
    models = [package_processor(item) for item in objects if item.get("type") == "Package"]
    models = [model for model in models if model]
    cache_names = {"L1Cache": "L1d", "L1iCache": "L1i", "L2Cache": "L2", "L3Cache": "L3"}
    caches = {}
    for item in objects:
        if item.get("type") in cache_names:
            key = (cache_names[item.get("type")], int(item.get("cache_size", 0)))
            caches[key] = caches.get(key, 0) + 1
    return {"processor": ", ".join(dict.fromkeys(models)) or "unknown model",
            "sockets": count("Package"), "numa_nodes": count("NUMANode"), "cores": count("Core"),
            "processing_units": count("PU"),
            "caches": [{"name": name, "size": size, "count": found}
                       for (name, size), found in sorted(caches.items())]}


def machine_record():
    uname = os.uname()
    topology, missing = hwloc_topology()
    processor, processor_missing = read_cpuinfo()
    machine = {"host": uname.nodename, "kernel": f"{uname.sysname} {uname.release} {uname.version}",
               "architecture": uname.machine,
               "available_processors": len(os.sched_getaffinity(0)),
               "load_average": {"start": list(os.getloadavg()), "end": None}}
    if processor:
        machine["processor"] = processor
    else:
        machine["processor_missing"] = processor_missing
    if topology:
        machine["topology"] = topology
    else:
        machine["topology_missing"] = missing
    return machine


def openmp_variables():
    """The OpenMP runtime's variables set, and SMOOTHING_WINDOW_PATH, the window routine's path that
    the programs take when it names one."""
    return {name: value for name, value in sorted(os.environ.items())
            if name.startswith(("OMP_", "GOMP_", "KMP_")) or name == "SMOOTHING_WINDOW_PATH"}
