"""The runtime settings a sweep compares (--setting NAME=VALUE): each combination of one value per
name is run as a variant of every build, and the OpenMP runtimes that read a variable, by which a
setting that a build's runtime ignores is warned of."""

import itertools
import re
from argparse import ArgumentTypeError

# Which runtimes read a variable, by its prefix: the standard's variables both, each runtime its own.
READERS = (("OMP_", ("libgomp", "libomp")), ("GOMP_", ("libgomp",)), ("KMP_", ("libomp",)))
# The OpenMP standard's variables, which both runtimes read.
STANDARD = frozenset("""OMP_AFFINITY_FORMAT OMP_ALLOCATOR OMP_CANCELLATION OMP_DEBUG OMP_DEFAULT_DEVICE
OMP_DISPLAY_AFFINITY OMP_DISPLAY_ENV OMP_DYNAMIC OMP_MAX_ACTIVE_LEVELS OMP_MAX_TASK_PRIORITY OMP_NESTED
OMP_NUM_TEAMS OMP_NUM_THREADS OMP_PLACES OMP_PROC_BIND OMP_SCHEDULE OMP_STACKSIZE OMP_TARGET_OFFLOAD
OMP_TEAMS_THREAD_LIMIT OMP_THREAD_LIMIT OMP_TOOL OMP_TOOL_LIBRARIES OMP_TOOL_VERBOSE_INIT
OMP_WAIT_POLICY""".split())
# What the sweep sets itself, per run: a setting of these would undo what it checks.
SET_BY_THE_SWEEP = {"OMP_NUM_THREADS": "the thread count of each run (--threads)",
                    "SMOOTHING_REPORT_TEAM": "the programs' report of their team size",
                    "SMOOTHING_REPORT_TIME": "the programs' report of their filter's time"}
PLACEMENT = ("OMP_PROC_BIND", "OMP_PLACES")
# The variables the programs read themselves: no runtime's, and not warned of.
PROGRAM_VARIABLES = ("SMOOTHING_WINDOW_PATH",)
NAME = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
# An OMP_PLACES list of explicit places: {RES[:COUNT[:STRIDE]],...}[:LENGTH[:STRIDE]], comma-separated.
PLACE = re.compile(r"\{([^{}]*)\}(?::(\d+)(?::(-?\d+))?)?")
PROCESSORS = re.compile(r"(\d+)(?::(\d+)(?::(-?\d+))?)?")
# A list that names more processors than this is left to the runtime unread.
MOST_PLACED = 1 << 16


def parse_setting(text):
    """NAME=VALUE, one value, which may hold commas ({0,1},{2,3})."""
    name, separator, value = text.partition("=")
    if not separator or not NAME.fullmatch(name):
        raise ArgumentTypeError(f"not NAME=VALUE, such as OMP_WAIT_POLICY=passive: {text!r}")
    if value == "":
        raise ArgumentTypeError(f"{name}= has an empty value: give {name}=VALUE")
    if not value.isprintable():
        raise ArgumentTypeError(f"{name}'s value {value!r} holds a line break or other control character")
    if name in SET_BY_THE_SWEEP:
        raise ArgumentTypeError(f"the sweep sets {name} itself, to {SET_BY_THE_SWEEP[name]}")
    return name, value


def place_sets(text):
    """The processors of each place of an OMP_PLACES list of explicit places, in order, or None for
    what it is not (an abstract name such as cores, or exclusions), which the runtime reads alone."""
    places = []
    for item in re.split(r",(?![^{]*\})", text):
        place = PLACE.fullmatch(item.strip())
        if place is None:
            return None
        processors = set()
        for interval in place[1].split(","):
            found = PROCESSORS.fullmatch(interval.strip())
            if found is None:
                return None
            first, count, stride = int(found[1]), int(found[2] or 1), int(found[3] or 1)
            if count > MOST_PLACED:
                return None
            processors.update(first + number * stride for number in range(count))
        length, shift = int(place[2] or 1), int(place[3] or 1)
        if length * len(processors) > MOST_PLACED:
            return None
        places += [frozenset(processor + number * shift for processor in processors) for number in range(length)]
    return places


def shared_place(text):
    """Where an OMP_PLACES list gives one processor to two places, on which two threads would share
    it: the words that say so, or None."""
    holder = {}
    for number, place in enumerate(place_sets(text) or [], 1):
        for processor in sorted(place):
            if processor in holder:
                return (f"its places {holder[processor]} and {number} both hold processor {processor}, so that "
                        "two threads would share it: give each place processors of its own")
            holder[processor] = number
    return None


def combinations(settings):
    """Every combination of one value per name, the names in the order given, the first name's
    values outermost; one empty combination without settings. Refuses a value given twice."""
    values = {}
    for name, value in settings:
        if value in values.setdefault(name, []):
            raise ValueError(f"--setting {name}={value} is given twice")
        values[name].append(value)
    return [tuple(zip(values, chosen)) for chosen in itertools.product(*values.values())]


def words(combination):
    return " ".join(f"{name}={value}" for name, value in combination)


def runtime(record):
    """libgomp or libomp, the OpenMP runtime a build record's libraries or flags name, or None."""
    names = [path.rsplit("/", 1)[-1] for path in record["openmp"]["libraries"]]
    names.append(record["openmp"]["flags"].rpartition("-fopenmp=")[2])
    for name in names:
        if name.startswith("libgomp"):
            return "libgomp"
        if name.startswith(("libomp", "libiomp")):
            return "libomp"
    return None


def readers(name):
    return next((runtimes for prefix, runtimes in READERS if name.startswith(prefix)), ())


def table_words():
    return ", ".join(f"{prefix}* {' and '.join(runtimes)}" for prefix, runtimes in READERS)


def warnings(builds):
    """The warnings of settings that a build's runtime does not read, each once, naming the runtimes
    that read them; builds as result.json holds them. A setting is run and recorded as given all the same."""
    found = {}
    for build in builds:
        for name, value in build["settings"].items():
            who = readers(name)
            if name in PROGRAM_VARIABLES:
                continue
            if not who:
                key, why = name, f"{name} is no OpenMP runtime's variable (read: {table_words()})"
            elif name.startswith("OMP_") and name not in STANDARD:
                key, why = name, f"{name} is not one of the OpenMP standard's variables, which libgomp and libomp read"
            elif runtime(build["record"]) not in (None, *who):
                key = name, build["build"]
                why = (f"the build {key[1]} runs {runtime(build['record'])}, which doesn't read {name}; "
                       f"{' and '.join(who)} {'reads' if len(who) == 1 else 'read'} {name.split('_')[0]}_*")
            else:
                continue
            found.setdefault(key, f"warning: --setting {name}={value}: {why}; run and recorded as given")
    return list(found.values())
