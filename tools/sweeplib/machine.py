"""Facts of the machine a sweep runs on: host, kernel, processors, load, the topology as hwloc reads
it, and the OpenMP variables in force."""

import os
import shutil
import subprocess
import xml.etree.ElementTree as ElementTree
from pathlib import Path


def hwloc_topology():
    """Processor, cores, sockets, NUMA nodes and caches as hwloc reads them, or the reason not."""
    lister = next((shutil.which(name) for name in ("lstopo-no-graphics", "hwloc-ls", "lstopo")
                   if shutil.which(name)), None)
    if lister is None:
        return None, "hwloc is not installed (tools/install-deps installs it)"
    try:
        result = subprocess.run([lister, "--of", "xml"], capture_output=True, text=True)
        root = ElementTree.fromstring(result.stdout)
    except (OSError, ElementTree.ParseError) as error:
        return None, f"{lister} gave no topology: {error}"
    objects = list(root.iter("object"))
    count = lambda kind: sum(1 for item in objects if item.get("type") == kind)  # noqa: E731
    models = [info.get("value") for item in objects if item.get("type") == "Package"
              for info in item.findall("info") if info.get("name") == "CPUModel"]
    cache_names = {"L1Cache": "L1d", "L1iCache": "L1i", "L2Cache": "L2", "L3Cache": "L3"}
    caches = {}
    for item in objects:
        if item.get("type") in cache_names:
            key = (cache_names[item.get("type")], int(item.get("cache_size", 0)))
            caches[key] = caches.get(key, 0) + 1
    return {"processor": ", ".join(dict.fromkeys(models)) or "unknown model",
            "sockets": count("Package"), "numa_nodes": count("NUMANode"), "cores": count("Core"),
            "processing_units": count("PU"),
            "caches": [{"name": name, "size": size, "count": number}
                       for (name, size), number in sorted(caches.items())],
            "read_with": Path(lister).name}, None


def machine_record():
    uname = os.uname()
    topology, missing = hwloc_topology()
    machine = {"host": uname.nodename, "kernel": f"{uname.sysname} {uname.release} {uname.version}",
               "available_processors": len(os.sched_getaffinity(0)),
               "load_average": {"start": list(os.getloadavg()), "end": None}}
    if topology:
        machine["topology"] = topology
    else:
        machine["topology_missing"] = missing
    return machine


def openmp_variables():
    return {name: value for name, value in sorted(os.environ.items())
            if name.startswith(("OMP_", "GOMP_", "KMP_"))}
