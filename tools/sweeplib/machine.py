"""Facts of the machine a sweep runs on, as the OS gives them: host, kernel, processors and load
(os), the processor, cores, sockets, NUMA nodes and caches (lscpu, which names a 64-bit Arm core
by its designer's and part's numbers itself), and the OpenMP variables in force."""

import json
import os

from . import children

LSCPU_OPTIONS = (["--json"], ["--parse=CORE,SOCKET,NODE"], ["--caches", "--json", "--bytes"])


def summary_fields(entries):
    """lscpu --json's (field, data) pairs, those of nested entries (newer lscpu's layout) too."""
    for entry in entries:
        yield entry["field"].rstrip(":"), entry.get("data")
        yield from summary_fields(entry.get("children", []))


def topology_of(summary, cpus, caches):
    """The topology in lscpu's outputs of LSCPU_OPTIONS: the summary, a line per processing unit
    and the caches."""
    fields = list(summary_fields(json.loads(summary)["lscpu"]))
    rows = [line.split(",") for line in cpus.splitlines() if not line.startswith("#")]
    # A column lscpu can't fill is empty: the machine has one of it.
    count = lambda column: len({row[column] for row in rows if row[column]}) or 1  # noqa: E731
    models = dict.fromkeys(data for name, data in fields if name == "Model name")
    return {"processor": ", ".join(models) or "unknown model",
            "features": next((data.split() for name, data in fields if name == "Flags"), []),
            "sockets": count(1), "numa_nodes": count(2), "cores": count(0), "processing_units": len(rows),
            "caches": [{"name": cache["name"], "size": int(cache["one-size"]),
                        "count": int(cache["all-size"]) // int(cache["one-size"])}
                       for cache in json.loads(caches)["caches"]]}


def read_topology():
    """This machine's topology as lscpu reads it, or the reason there is none."""
    try:
        outputs = []
        for options in LSCPU_OPTIONS:
            result = children.run(["lscpu", *options], capture_output=True, text=True)
            if result.returncode != 0:
                raise ValueError(f"lscpu {' '.join(options)} exited with status {result.returncode}")
            outputs.append(result.stdout)
        return topology_of(*outputs), None
    except (children.Unstartable, ValueError, KeyError, IndexError) as error:
        return None, f"lscpu gave no topology: {error}"


def machine_record():
    uname = os.uname()
    topology, missing = read_topology()
    return {"host": uname.nodename, "kernel": f"{uname.sysname} {uname.release} {uname.version}",
            "architecture": uname.machine, "available_processors": len(os.sched_getaffinity(0)),
            "load_average": {"start": list(os.getloadavg()), "end": None},
            **({"topology": topology} if topology else {"topology_missing": missing})}


def openmp_variables():
    """The OpenMP runtime's variables set, and SMOOTHING_WINDOW_PATH, the window routine's path that
    the programs take when it names one."""
    return {name: value for name, value in sorted(os.environ.items())
            if name.startswith(("OMP_", "GOMP_", "KMP_")) or name == "SMOOTHING_WINDOW_PATH"}
