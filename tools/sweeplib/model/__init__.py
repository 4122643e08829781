"""The cost model of a cell: the parallel regions a program enters on a picture, and its expected
time from parts measured apart from it. A run of the filter spends its time in four parts:

- regions: the regions entered times the measured cost of an empty region of the same kind, at the
  same team size and pinning;
- serial parts: what the calling thread does alone, the copy-back between passes and the kernel,
  routines and kept rings made once per call (model-parts serial);
- work: the one-thread time less those two, the arithmetic, of which the busiest thread of a
  work-shared loop gets its block of the static schedule at the first core's speed while the team's
  cores all compute at once;
- slowest core: what the pass waits beyond that for its slowest share, each thread's block at the
  speed of the core it is pinned to, measured with the team's cores all at once (model-parts
  speeds)."""

import collections

from .. import record as suite_record

# Measured / expected within this band is a cell the model explains.
EXPLAINED = (0.8, 1.25)
# The terms of an explained cell, by their keys, as the report names them.
TERMS = {"regions_time": "regions", "serial": "serial parts", "work": "work", "slowest_core": "slowest core"}


def regions_per_run(record, entry, rows, cols):
    """The parallel regions that one run of the program enters on a picture of rows x cols."""
    return record["passes"] * suite_record.regions_per_pass(entry, rows, cols, record["radius"])


def grows_slower_than_pixels(record, entry, rows, cols):
    """Whether a picture twice as wide and high gives the program less than four times the regions:
    for those a larger picture lengthens the work more than the regions' count."""
    now = suite_record.regions_per_pass(entry, rows, cols, record["radius"])
    doubled = suite_record.regions_per_pass(entry, 2 * rows, 2 * cols, record["radius"])
    return doubled < 4 * now


def loop_lengths(loop, rows, cols, radius):
    """{length: loops} of a version's work-shared loops over one picture: each window's taps along
    the loop's axis (span window), or the whole axis once (span output)."""
    length = {"rows": rows, "columns": cols}[loop["axis"]]
    if loop["span"] == "window":
        return suite_record.window_spans(length, radius)
    return collections.Counter([length])


def block_size(n, threads, thread):
    """The iterations of a loop of n that `thread` takes in the filter's static block schedule
    (smoothing/block_range.h)."""
    block = -(-n // threads)
    return max(0, min(block, n - thread * block))


def share_factor(lengths, threads):
    """The part of one thread's work that the busiest thread does: loops shorter than the team leave
    threads idle."""
    return sum(loops * -(-n // threads) for n, loops in lengths.items()) / suite_record.total(lengths)


def core_teams(threads, cores):
    """The threads (first, last) that each core runs of a team pinned close, one place per core: a
    team larger than the cores puts consecutive threads on each core in turn."""
    if threads <= cores:
        return [(t, t + 1) for t in range(threads)]
    return [(-(-core * threads // cores), -(-(core + 1) * threads // cores)) for core in range(cores)]


def slowest_share_factor(lengths, threads, speeds):
    """The part of the first core's one-thread time that a loop's slowest share takes: each core's
    first thread's block (the longest) times the core's relative time and the threads it runs."""
    teams = core_teams(threads, len(speeds))
    slowest = 0.0
    for n, loops in lengths.items():
        slowest += loops * max(speeds[core] * (last - first) * block_size(n, threads, first)
                               for core, (first, last) in enumerate(teams))
    return slowest / suite_record.total(lengths)


def measured_parts(result, build, series):
    """The parts a sweep measured for a build and series, as explain_cell takes them: each core's
    time at the same arithmetic relative to the first core's alone, alone (speeds) and per team size
    with the team at once (team_speeds, none in a folder from before them), and the serial seconds of
    one run less its passes' copy-backs (copy_back, setup); None where they were not measured."""
    for parts in result["model_parts"]:
        serial = parts["series"].get(series)
        if parts["build"] == build and serial is not None and parts["cores"]:
            first = parts["cores"][0]["seconds"]
            if first > 0:
                return {"speeds": [core["seconds"] / first for core in parts["cores"]],
                        "team_speeds": {team["threads"]: [seconds / first for seconds in team["seconds"]]
                                        for team in parts.get("teams", [])},
                        "copy_back": serial["copy_back"], "setup": serial["setup"]}
    return None


def speeds_at(parts, threads):
    """The cores' relative times that a team of `threads` computes at: those measured with as many
    cores at once as it pins (one thread a core at most), else, where that team was not timed, each
    core's alone."""
    return parts["team_speeds"].get(min(threads, len(parts["speeds"])), parts["speeds"])


def explain_cell(record, entry, picture, medians, costs, build, threads, parts):
    """The cell's terms and their sum as the expected time, with the regions entered and their cost;
    None where the region cost, the one-thread time or the parts (measured_parts) were not measured.
    medians: by thread count; costs: by (build, kind, threads). cut: the share of the probes' regions
    and serial parts at one thread (probed) that the one-thread time holds, 1 where it holds them."""
    kind = entry["region_kind"]
    regions = regions_per_run(record, entry, picture["rows"], picture["cols"])
    cost, one_thread_cost = costs.get((build, kind, threads)), costs.get((build, kind, 1))
    one_thread = medians.get(1)
    if cost is None or one_thread_cost is None or one_thread is None or parts is None:
        return None
    serial = (record["passes"] - 1) * parts["copy_back"] + parts["setup"]
    # At one thread the model is the measured time. Where the probes give its regions and serial
    # parts more than the whole of it, the cell contradicts them: at one thread both are cut to it,
    # by `cut`, and no arithmetic is left.
    probed = {"regions_time": regions * one_thread_cost, "serial": serial}
    cut = min(1.0, one_thread / sum(probed.values())) if sum(probed.values()) > 0 else 1.0
    arithmetic = max(one_thread - cut * sum(probed.values()), 0.0)
    if threads == 1:
        cost, serial = cut * cost, cut * serial
    lengths = loop_lengths(record["shared_loops"][entry["shared_loop"]], picture["rows"], picture["cols"],
                           record["radius"])
    speeds = speeds_at(parts, threads)
    work = arithmetic * share_factor(lengths, threads) * speeds[0]
    slowest_core = arithmetic * slowest_share_factor(lengths, threads, speeds) - work
    terms = {"regions_time": regions * cost, "serial": serial, "work": work, "slowest_core": slowest_core}
    return {"regions": regions, "cost": cost, **terms, "expected": sum(terms.values()), "cut": cut,
            "probed": probed}


def explained(measured, cell):
    """Whether measured / expected lies within EXPLAINED; False for an expected time of 0."""
    return cell["expected"] > 0 and EXPLAINED[0] <= measured / cell["expected"] <= EXPLAINED[1]


# Each term of the model beside the measured part it stands for: the empty regions of the merge kind
# take the lock as the programs' do, and the slowest core is what the model expects of imbalance.
# Each with the probe it is built from.
TERM_PARTS = (("regions_time", ("regions", "lock"), "the empty regions' cost (region-cost)"),
              ("serial", ("serial",), "the serial parts (model-parts serial)"),
              ("work", ("work",), None),
              ("slowest_core", ("imbalance",), "the cores' speeds (model-parts speeds)"))
# A probe's term counts as contradicted where it holds at least this share of a cell's time while the
# part measured in the run is outside this band of it.
PROBE_SHARE = 0.1
PROBE_BAND = (0.5, 2.0)


def part_words(parts):
    """The measured parts as shares of their sum, largest first, those of 1 % or more: "93 % regions,
    4 % lock, 3 % work"."""
    total = sum(parts.values())
    if total <= 0:
        return "no time measured"
    shares = sorted(((100 * seconds / total, name) for name, seconds in parts.items()), reverse=True)
    return ", ".join(f"{share:.0f} % {name}" for share, name in shares if share >= 0.5)


def term_pairs(cell, parts):
    """Each model term the cell has beside its measured part: (term's name, part's words, the term's
    seconds, the part's seconds, the probe behind the term or None)."""
    pairs = []
    for key, names, probe in TERM_PARTS:
        measured = sum(parts[name] for name in names)
        words = " and ".join(name for name in names if parts[name] > 0 or name == names[0])
        pairs.append((TERMS[key], words, cell[key], measured, probe))
    return pairs


def missed_part(cell, parts):
    """For a cell the model misses, the measured part that differs most from the model's term for it,
    in seconds: (the part's words, its seconds, the term's name, the term's seconds)."""
    name, words, term, measured, _ = max(term_pairs(cell, parts), key=lambda pair: abs(pair[3] - pair[2]))
    return words, measured, name, term


def contradicted_probe(cell, parts):
    """The probes whose term in the cell the measured part contradicts: the term or the part holds at
    least PROBE_SHARE of the cell's time and the part lies outside PROBE_BAND of the term. Each as
    (probe, the part's words, its seconds, the term's name, the term's seconds)."""
    whole = max(cell["expected"], sum(parts.values()))
    low, high = PROBE_BAND
    return [(probe, words, measured, name, term) for name, words, term, measured, probe in term_pairs(cell, parts)
            if probe and whole > 0 and max(term, measured) >= PROBE_SHARE * whole
            and not low * term <= measured <= high * term]


def contradicted_at_one_thread(cell):
    """For a one-thread cell whose probes give its regions and serial parts more than its time (and
    were cut to it), [(probe, term's name, its seconds as probed)] of the larger; else []."""
    if cell["cut"] >= 1:
        return []
    term, name, probe = max((cell["probed"][key], TERMS[key], probe) for key, _, probe in TERM_PARTS
                            if key in cell["probed"])
    return [(probe, name, term)]


def contradicted_by_time(cell, seconds):
    """For a cell without measured parts, [(probe, term's name, seconds)] of its largest probe's term
    where that term holds PROBE_SHARE of the expected time and the cell took less by more than the
    term's share beyond PROBE_BAND's low end; else []."""
    terms = [(cell[key], TERMS[key], probe) for key, _, probe in TERM_PARTS if probe and cell[key]]
    if not terms:
        return []
    term, name, probe = max(terms)
    gap = cell["expected"] - seconds
    return [(probe, name, term)] if term >= PROBE_SHARE * cell["expected"] and gap > (1 - PROBE_BAND[0]) * term else []
