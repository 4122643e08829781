"""What a report of sweep result folders says, whatever its format: each folder's blocks (a build's
series) with their cells, the warnings, the environment and the verdicts. The renderers (console,
markdown, gnuplot) turn it into text."""

import functools
import math
import statistics
from pathlib import Path

from .. import model, stats, taken
from ..model import core_pairs
from ..record import table_programs, version_name
from ..results import ResultError, part_cells, runs_by_cell, warnings as result_warnings


def folder_names(folders, results):
    """Hosts name the folders; folder names take over when a host repeats."""
    for names in ([result["machine"]["host"] for result in results], [Path(f).name for f in folders],
                  [str(Path(f)) for f in folders]):
        if len(set(names)) == len(names):
            return names
    return [f"{index + 1}" for index in range(len(folders))]


def uncompared_series(folders, results):
    """Series compare by their picture's checksum, whatever their names. Returns, by name with each
    folder's picture, the series that another folder ran on another picture (the large one each
    machine calibrated), and the (folder index, series name) of each left out of the side-by-side
    tables. Folders that share no picture are refused."""
    if len(results) < 2:
        return {}, set()
    folders_of_picture, folders_of_name = {}, {}
    for index, result in enumerate(results):
        for series in result["series"]:
            folders_of_picture.setdefault(series["picture"]["sha256"], set()).add(index)
            folders_of_name.setdefault(series["name"], set()).add(index)
    left_out = {(index, series["name"]) for index, result in enumerate(results) for series in result["series"]
                if len(folders_of_picture[series["picture"]["sha256"]]) == 1
                and len(folders_of_name[series["name"]]) > 1}
    differing = {name: [(folder, series["picture"]) for folder, result in zip(folders, results)
                        for series in result["series"] if series["name"] == name]
                 for name in dict.fromkeys(name for _, name in sorted(left_out))}
    if not any(len(seen) > 1 for seen in folders_of_picture.values()):
        reason = not_compared_words(differing) if differing else "they ran no series on the same picture"
        raise ResultError(f"nothing to compare in {', '.join(map(str, folders))}: {reason}; give every "
                          "sweep the same --picture (or --large-picture)")
    return differing, left_out


def not_compared_words(differing):
    """The series left out, each with its folders' picture sizes, and checksums where a size repeats."""
    def sizes(seen):
        repeated = len({(one["cols"], one["rows"]) for _, one in seen}) < len({one["sha256"] for _, one in seen})
        return ", ".join(f"{folder} {one['cols']} x {one['rows']}"
                         + (f", sha256 {one['sha256'][:12]}" if repeated else "") for folder, one in seen)
    return "; ".join(f"the {name} series ran on different pictures ({sizes(seen)})"
                     for name, seen in differing.items())


def byte_size(count):
    for unit, size in (("GiB", 1 << 30), ("MiB", 1 << 20), ("KiB", 1 << 10)):
        if count >= size and count % (size // 1024 or 1) == 0:
            return f"{count / size:g} {unit}"
    return f"{count} B"


def machine_facts(machine):
    topology = machine.get("topology")
    facts = [("Host", machine["host"]), ("Kernel", machine["kernel"])]
    if topology:
        facts += [("Processor", topology["processor"]),
                  ("Cores", f"{topology['cores']} cores, {topology['processing_units']} processing "
                            f"units, {topology['sockets']} socket(s), {topology['numa_nodes']} NUMA "
                            "node(s)"),
                  ("Caches", ", ".join(f"{cache['name']} {byte_size(cache['size'])} x {cache['count']}"
                                       for cache in topology["caches"]) or "none reported")]
    else:
        facts += [("Processor", f"unknown: {machine.get('topology_missing') or 'the sweep did not record it'}")]
    load = machine["load_average"]
    words = lambda loads: " ".join(f"{value:.2f}" for value in loads)  # noqa: E731
    facts += [("Available", f"{machine['available_processors']} processors to the sweep"),
              # Other work on the machine makes regions dearer, most of all with one thread per core.
              ("Load average", f"{words(load['start'])} at the start"
                               + (f", {words(load['end'])} at the end" if load["end"] else "")
                               + " (1, 5, 15 minutes)")]
    return facts


def repetition_words(options):
    adaptive = options.get("adaptive")
    if not adaptive:
        return f"{options['repetitions']} per cell"
    # The rule stops on the stricter interval, not on the 95 % one that the tables give.
    level = float(100 * (1 - 2 * stats.STOPPING_TAIL))
    return (f"auto: {adaptive['least_runs']} to {adaptive['most_runs']} per cell, until the median's {level:g} % "
            f"interval is within ±{100 * adaptive['noise']:g} % or the cell's runs took {adaptive['cell_seconds']:g} s")


def run_facts(result):
    options, environment = result["options"], result["environment"]
    variables = environment["variables"]
    capped = f" (smooth1 up to {options['smooth1_max_threads']})" if options["smooth1_max_threads"] else ""
    facts = [("Picture", f"{series['name']}: {picture['cols']} x {picture['rows']} pixels (width x height), sha256 "
                         f"{picture['sha256'][:12]}, {picture['origin']}; {', '.join(series['programs'])}")
             for series in result["series"] for picture in [series["picture"]]]
    facts += [("Threads", ", ".join(map(str, options["threads"])) + capped),
              ("Repetitions", f"{repetition_words(options)}, after one unrecorded warm-up round"),
              ("Variables set", " ".join(f"{k}={v}" for k, v in variables.items())
               or "no OMP_*, GOMP_* or KMP_* variable"),
              ("Set per run", " ".join(f"{k}={v}" for k, v in environment["per_run"].items())),
              ("Pinning", environment["pinning"])]
    taken_words = taken.taken_from_words(taken.taken_from(result))
    if taken_words:
        facts.append(("Taken from", taken_words))
    if result["interrupted"]:
        facts.append(("Interrupted", "yes: the tables hold only the runs that were done"))
    return facts


def build_facts(build):
    record = build["record"]
    compiler, openmp = record["compiler"], record["openmp"]
    source = record["source"]
    commit = (source["commit"] or "unknown")[:12] + (" with local changes" if source["dirty"] else "")
    facts = [("Compiler", f"{compiler['id']} {compiler['version']} ({compiler['path']})"),
             ("OpenMP", f"{openmp['version']} ({openmp['spec_date']}), {openmp['flags']}, runtime "
                        f"{', '.join(openmp['libraries']) or 'unknown'}"),
             ("Build type", record["build_type"]),
             ("Filter flags", record["filter_flags"]),
             ("Source", commit)]
    if build["window_path"]:
        facts.append(("Window path", f"{build['window_path']} (built: {', '.join(record['window_paths'])})"))
    # Where its programs ran from, a line per folder.
    folders = {}
    for name, path in build.get("ran_from", {}).items():
        folders.setdefault(str(Path(path).parent), []).append(name)
    return facts + [("Programs", f"{folder}/ ({', '.join(names)})") for folder, names in folders.items()]


def variant_facts(build):
    """How the sweep made the build (--compiler) and the runtime settings it ran under (--setting)."""
    facts = [("Made with", f"--compiler {build['build']}={build['compiler']}")] if build.get("compiler") else []
    if build["settings"]:
        facts.append(("Settings", " ".join(f"{name}={value}" for name, value in build["settings"].items())))
    return facts


def core_pair_facts(matrix):
    """The core pairs measured before the runs, told briefly: each core's median over its pairs (the
    matrix itself is in result.json and the sweep's own environment block), the core out of line and
    the cores taken from."""
    medians = {key: core_pairs.core_medians(matrix["cores"], matrix["pairs"], key)
               for key in ("region_seconds", "line_seconds")}
    odd = matrix["out_of_line"]
    return [("Empty region", "each core's pairs' median, us: " + ", ".join(
                 f"{core} {seconds * 1e6:.2f}" for core, seconds in medians["region_seconds"].items())),
            ("Cache line", "each core's pairs' median, ns: " + ", ".join(
                f"{core} {seconds * 1e9:.0f}" for core, seconds in medians["line_seconds"].items())),
            ("Out of line", f"core {odd['core']}: {core_pairs.out_of_line_words(odd)}" if odd else
             f"none (no core's median {core_pairs.OUT_OF_LINE:g} times the other cores')")] + core_pairs.share_facts(matrix)


def environment(result, with_core_pairs=False):
    """The environment as sections (key, heading, value, facts): the machine and the run, each build
    (described once, at its first variant) and, with_core_pairs, the core pairs. Side by side, key
    names a section's rows and value is its own row's."""
    sections = [("", "Environment", None, machine_facts(result["machine"]) + run_facts(result))]
    first_of = {}
    for number, build in enumerate(result["builds"], start=1):
        first = first_of.setdefault(build["build"], build["label"])
        facts = variant_facts(build) + ([("Same build as", first)] if first != build["label"] else build_facts(build))
        value = f"{build['label']}: {build['folder']}"
        sections.append((f"Build {number}", f"Build {value}", value, facts))
    matrix = result["core_pairs"]
    if with_core_pairs and matrix:
        value = f"two threads pinned to each pair, by {matrix['build']}'s core-pairs before the runs"
        sections.append(("Core pairs", f"Core pairs: {value}", value, core_pair_facts(matrix)))
    return sections


# A cell whose instrumented runs took outside this band of its timed median is flagged: its parts
# tell of other runs than its timed ones (the measuring's own cost, or other work on the cores).
TIMED_BAND = (0.8, 1.25)


def instrumented_ratio(row):
    """The cell's instrumented time over its timed median, or None without instrumented runs or time."""
    return row["measured"]["seconds"] / row["median"] if row["measured"] and row["median"] > 0 else None


def off_timed(row):
    """Whether the cell's instrumented time lies outside TIMED_BAND of its timed median."""
    ratio = instrumented_ratio(row)
    return ratio is not None and not TIMED_BAND[0] <= ratio <= TIMED_BAND[1]


def half_width_words(share):
    """A half-width as a share of the median, in per cent with one decimal rounded up, so that a
    wide one never reads as the limit it is above."""
    return f"{math.ceil(round(1000 * share, 6)) / 10:.1f} %" if math.isfinite(share) else "∞"


def load_words(load):
    """The one-minute load average at the start and, when recorded, at the end of a sweep."""
    words = f"{load['start'][0]:.2f} at the start"
    return words + (f", {load['end'][0]:.2f} at the end" if load["end"] else "")


def thread_ranges(counts, chosen):
    """The chosen thread counts as ranges of neighbours in counts: "1-4 and 16"."""
    ranges = []
    for index, threads in enumerate(counts):
        if threads in chosen and ranges and counts.index(ranges[-1][-1]) == index - 1:
            ranges[-1].append(threads)
        elif threads in chosen:
            ranges.append([threads])
    return " and ".join(f"{run[0]}" if len(run) == 1 else f"{run[0]}-{run[-1]}" for run in ranges)


def value_range(values, shown):
    low, high = shown(min(values)), shown(max(values))
    return low if low == high else f"{low}-{high}"


def percent(value):
    return f"{value:.0f}" if abs(value) >= 1 else f"{value:.1f}"


def verdict_text(verdicts):
    """One verdict, or several of one word with their ratios' range and their intervals' hull:
    "12 % faster (8-15 %)", "8-14 % faster (5-18 %)", "3 % slower (1-6 %)", "the same (1.00,
    0.99-1.01; would have seen ±1 %)", "undecided (0.85, 0.23-3.83; would have seen ±270 %)", the
    smallest change each could have found at its runs. Faster is the time saved, slower the time
    added, as a share of the baseline's time. One drawn from a disturbed cell says why instead."""
    word, ratios, intervals = verdicts[0]["verdict"], [one["ratio"] for one in verdicts], [
        one["interval"] for one in verdicts]
    if None not in ratios and intervals.count(None) == len(intervals):
        return f"{word} ({value_range(ratios, '{:.2f}'.format)}, too few runs)"
    if None in ratios or None in intervals:
        if len(verdicts) == 1:
            return "not compared (a time of 0)"
        return "; ".join(dict.fromkeys(verdict_text([one]) for one in verdicts))
    low, high = min(low for low, _ in intervals), max(high for _, high in intervals)
    if word == stats.FASTER:
        return (f"{value_range([100 * (1 - one) for one in ratios], percent)} % faster "
                f"({percent(100 * (1 - high))}-{percent(100 * (1 - low))} %)")
    if word == stats.SLOWER:
        return (f"{value_range([100 * (one - 1) for one in ratios], percent)} % slower "
                f"({percent(100 * (low - 1))}-{percent(100 * (high - 1))} %)")
    shown = f"{value_range(ratios, '{:.2f}'.format)}, {low:.2f}-{high:.2f}"
    whys = [one["why"] for one in verdicts if one.get("why")]
    if whys:
        return f"{word} ({shown}), no verdict: {'; '.join(whys)}"
    seen = [100 * stats.would_have_seen(one["ratio"], one["interval"]) for one in verdicts]
    return f"{word} ({shown}; would have seen ±{value_range(seen, percent)} %)"


def verdict_words(by_threads):
    """The verdicts of one version's thread counts grouped by word: "12 % faster (8-15 %) at 8-16
    threads, the same (1.00, 0.99-1.01; would have seen ±1 %) at 1-4, undecided (0.85, 0.23-3.83;
    would have seen ±270 %) at 2", and each drawn from a disturbed cell on its own, saying why."""
    counts = sorted(by_threads)
    groups, refused = {}, []
    for threads in counts:
        if by_threads[threads].get("why"):
            refused.append([threads])
        else:
            groups.setdefault(by_threads[threads]["verdict"], []).append(threads)
    words = []
    for chosen in [groups[word] for word in (stats.FASTER, stats.SLOWER, stats.SAME, stats.UNDECIDED)
                   if word in groups] + refused:
        unit = "" if words else " thread" if chosen == [1] else " threads"
        words.append(f"{verdict_text([by_threads[threads] for threads in chosen])} at "
                     f"{thread_ranges(counts, chosen)}{unit}")
    return ", ".join(words)


def disturbed_words(disturbed):
    """Why a cell of this disturbance (sweeplib.taken.disturbance, None for a cell left alone) gives
    no verdict: "other processes or the host took up to 7.3 % of the call in 2 of 6 runs (cores 4,
    5)"; None for a cell left alone."""
    if not disturbed:
        return None
    return (f"other processes or the host took up to {taken.percent(disturbed['share'])} of the call in "
            f"{disturbed['runs']} of {disturbed['of']} runs ({taken.cores_words(disturbed['cores'])})")


def refused_verdict(strata, why):
    """A comparison drawn from a disturbed cell: its ratio and 95 % interval, undecided, and why."""
    ratio, interval = stats.pooled_ratio(strata)
    return {"ratio": ratio, "interval": interval, "level": None, "verdict": stats.UNDECIDED, "p_value": None,
            "why": why}


def by_version(rows):
    grouped = {}
    for row in rows:
        grouped.setdefault(version_name(row["entry"]), []).append(row)
    return grouped


def block_rows(block, times, costs, instrumented, cell_runs):
    """Per version and thread count: its times, their statistics, the model's explanation, the
    parts its instrumented runs measured (each None where not measured) and whether others disturbed
    its runs (sweeplib.taken.disturbance)."""
    record, build, series = block["build"]["record"], block["build"]["label"], block["series"]["name"]
    rows = []
    for entry in table_programs(record):
        cells = {cell[3]: seconds for cell, seconds in times.items() if cell[:3] == (build, series, entry["name"])}
        medians = {threads: statistics.median(seconds) for threads, seconds in cells.items()}
        for threads in sorted(cells):
            rows.append({"entry": entry, "threads": threads, "times": cells[threads], "median": medians[threads],
                         "one_thread": medians.get(1),
                         "model": model.explain_cell(record, entry, block["series"]["picture"], medians, costs, build,
                                                     threads, block["parts"]),
                         "measured": instrumented.get((build, series, entry["name"], threads)),
                         "disturbed": taken.disturbance(cell_runs[build, series, entry["name"], threads]),
                         **stats.cell_summary(cells[threads])})
    return rows


def earlier_medians(result):
    """An earlier sweep's own medians of its one build, by (picture's sha256, program, threads)."""
    build = next(build["label"] for build in result["builds"]
                 if build["label"] != (result["baseline"] and result["baseline"]["build"]))
    pictures = {series["name"]: series["picture"]["sha256"] for series in result["series"]}
    return {(pictures[series], program, threads): statistics.median(seconds)
            for (label, series, program, threads), seconds in stats.times_by_cell(result["runs"]).items()
            if label == build}


class Report:
    """Every folder's cells, keyed by the series label that the tables and plots show."""

    def __init__(self, folders, results, baseline=None, said=None):
        self.results = results
        # What the report says of the history: how the baseline was measured, or that its figures are
        # recalled, which gets no verdicts.
        self.history_words = said["words"] if said else None
        self.recalled = bool(said and said["recalled"])
        # The earlier sweep whose programs ran again here: its label here, its folder and its own
        # medians, by (picture's sha256, program, threads), none where its result is gone.
        self.earlier = said.get("earlier") if said else None
        self.earlier_medians = earlier_medians(self.earlier["result"]) if self.earlier and self.earlier["result"] else {}
        self.uncompared, left_out = uncompared_series(folders, results)
        self.names = folder_names(folders, results)
        self.several = len(results) > 1
        self.blocks = []  # per folder, build and series, in report order
        for index, (name, result) in enumerate(zip(self.names, results)):
            times = stats.times_by_cell(result["runs"])
            costs = stats.region_costs(result["region_costs"])
            instrumented = {(cell["build"], cell["series"], cell["program"], cell["threads"]): cell
                            for cell in part_cells(result["part_runs"])}
            cell_runs = runs_by_cell(result["runs"])
            for build in result["builds"]:
                label = f"{name} {build['label']}" if self.several else build["label"]
                for series in result["series"]:
                    block = {"result": result, "label": label, "build": build, "series": series,
                             "parts": model.measured_parts(result, build["label"], series["name"]),
                             "compared": (index, series["name"]) not in left_out}
                    block["rows"] = block_rows(block, times, costs, instrumented, cell_runs)
                    self.blocks.append(block)
        # What the side-by-side tables and the plot hold.
        self.compared = [block for block in self.blocks if block["compared"]]
        self.labels = list(dict.fromkeys(block["label"] for block in self.compared))
        self.baseline = self.baseline_label(baseline)

    def baseline_label(self, name):
        """The label the others are set against: the first, or the one name names whole or by its
        folder's or build's part."""
        if name is None or not self.labels:
            return self.labels[0] if self.labels else None
        parts = {label: {label} for label in self.labels}
        for block in self.compared:
            parts[block["label"]] |= {block["build"]["label"]}
            if self.several:
                parts[block["label"]].add(block["label"][:-len(block["build"]["label"]) - 1])
        exact = [label for label in self.labels if label == name]
        named = exact or [label for label in self.labels if name in parts[label]]
        if len(named) != 1:
            why = "names none" if not named else f"names several ({', '.join(named)})"
            raise ResultError(f"--baseline {name} {why} of the compared builds: {', '.join(self.labels)}")
        return named[0]

    def picture_names(self):
        """The name of each compared picture (by checksum) in the side-by-side tables: its series'
        names, several where the folders named it differently ("bundled / chosen")."""
        names = {}
        for block in self.compared:
            names.setdefault(block["series"]["picture"]["sha256"], {})[block["series"]["name"]] = None
        return {sha256: " / ".join(seen) for sha256, seen in names.items()}

    def table_lines(self, block):
        """The programs' own table: their header and one row per thread count."""
        record = block["build"]["record"]
        cells = {(row["entry"]["name"], row["threads"]): f"{row['median']:.{record['cell_decimals']}f}"
                 for row in block["rows"]}
        lines = [record["header"]]
        for threads in sorted({threads for _, threads in cells}):
            shown = (cells.get((entry["name"], threads), "-") for entry in table_programs(record))
            lines.append(f"{record['row_start']}{threads}" + "".join(record["cell_start"] + cell for cell in shown))
        return lines

    def interval_warnings(self, block):
        """One line per flag (a wide interval, too few runs for one) naming the block's flagged cells
        by version, with the load average around them."""
        where = f"{block['label']}, {block['series']['name']}"
        lines = []
        wide = by_version(row for row in block["rows"] if row["flag"] == stats.WIDE)
        if wide:
            cells = "; ".join(f"{version} at " + ", ".join(f"{row['threads']} (±{half_width_words(row['half_width'])})"
                                                           for row in rows) for version, rows in wide.items())
            lines.append(f"warning: the 95 % interval of the median is wider than ±{100 * stats.NOISE:.0f} % "
                         f"for {cells} threads ({where}; load average "
                         f"{load_words(block['result']['machine']['load_average'])})")
        disturbed = by_version(row for row in block["rows"] if row["disturbed"])
        if disturbed:
            cells = "; ".join(f"{version} at " + ", ".join(
                f"{row['threads']} ({row['disturbed']['runs']} of {row['disturbed']['of']} runs, up to "
                f"{taken.percent(row['disturbed']['share'])}, {taken.cores_words(row['disturbed']['cores'])})"
                for row in rows) for version, rows in disturbed.items())
            lines.append(f"warning: other processes or the host took more than {taken.percent(taken.DISTURBED)} of "
                         f"the call from runs of {cells} threads ({where}): these cells are disturbed, and no "
                         "verdict is drawn from them")
        few = [row for row in block["rows"] if row["flag"] == stats.TOO_FEW_RUNS]
        if few:
            counts = sorted({row["runs"] for row in few})
            runs = f"{counts[0]}" if len(counts) == 1 else f"{counts[0]} to {counts[-1]}"
            cells = "every cell" if len(few) == len(block["rows"]) else "; ".join(
                f"{version} at {', '.join(str(row['threads']) for row in rows)} threads"
                for version, rows in by_version(few).items())
            lines.append(f"warning: too few runs for a 95 % interval of the median: {cells} ({where}: "
                         f"{runs} runs, at least {stats.LEAST_RUNS} needed)")
        return lines

    def warnings(self):
        """Each folder's warnings, named by the folder when there are several."""
        return [f"{warning} ({name})" if self.several else warning
                for name, result in zip(self.names, self.results) for warning in result_warnings(result)]

    @functools.cache
    def comparisons(self):
        """Per other label, (picture name, version) and thread count, the ratio of its times to the
        baseline's with its interval and verdict; and per label and (picture name, version) shared at
        several thread counts, the ratio pooled over them: one family (stats.holm_verdicts). A
        comparison of a disturbed cell is left out of the family, undecided, saying why ("why"); a
        pooled one whose cells point both ways (stats.differ_in_direction) says so ("differ", its
        verdict not shown).
        Returns (cells, pooled)."""
        if self.recalled:
            return {}, {}
        picture_names = self.picture_names()
        cells, disturbed = {}, {}  # and what disturbed a cell, by (label, key, thread count)
        for block in self.compared:
            for row in block["rows"]:
                key = (picture_names[block["series"]["picture"]["sha256"]], version_name(row["entry"]))
                cells.setdefault(block["label"], {}).setdefault(key, {})[row["threads"]] = row["times"]
                disturbed[block["label"], key, row["threads"]] = disturbed_words(row["disturbed"])
        places = []  # (label, key, thread count or None pooled, its pairs of cells, why it gets no verdict)
        for label in self.labels:
            if label == self.baseline:
                continue
            for key, by_threads in cells.get(label, {}).items():  # an interrupted sweep's may have none
                baseline = cells.get(self.baseline, {}).get(key, {})
                shared = sorted(set(by_threads) & set(baseline))
                pairs = {threads: (by_threads[threads], baseline[threads]) for threads in shared}
                why = {threads: "; ".join(f"{name}'s runs disturbed: {disturbed[name, key, threads]}"
                                          for name in (label, self.baseline) if disturbed[name, key, threads])
                       for threads in shared}
                places += [(label, key, threads, [pairs[threads]], why[threads]) for threads in shared]
                if len(shared) > 1:
                    troubled = [threads for threads in shared if why[threads]]
                    places.append((label, key, None, list(pairs.values()),
                                   f"disturbed at {thread_ranges(shared, troubled)}" if troubled else None))
        judged = iter(stats.holm_verdicts([strata for *_, strata, why in places if not why]))
        compared, pooled = {}, {}
        for label, key, threads, strata, why in places:
            verdict = refused_verdict(strata, why) if why else next(judged)
            if threads is None:
                pooled.setdefault(label, {})[key] = verdict
            else:
                compared.setdefault(label, {}).setdefault(key, {})[threads] = verdict
        for label, by_key in pooled.items():
            for key, verdict in by_key.items():
                verdict["differ"] = stats.differ_in_direction(
                    [(one["ratio"], one["interval"]) for one in compared[label][key].values()])
        return compared, pooled

    def family_words(self):
        """What the verdicts hold: the error rate, how it is held and the levels of the intervals."""
        compared, pooled = self.comparisons()
        each = [one for by_key in compared.values() for by_threads in by_key.values() for one in by_threads.values()]
        whole = [one for by_key in pooled.values() for one in by_key.values()]
        cells, whole_judged = ([one for one in verdicts if not one.get("why")] for verdicts in (each, whole))
        verdicts = cells + whole_judged
        levels = sorted({one["level"] for one in verdicts if one["level"] is not None})
        shown = (f"{100 * levels[0]:.4g} %" if len(levels) == 1 else
                 f"{100 * levels[0]:.4g} to {100 * levels[-1]:.4g} %") if levels else "none with so few runs"
        left_out = len(each) + len(whole) - len(verdicts)
        return (f"faster or slower only where Holm's step-down on the exact rank-sum p-values keeps the chance of "
                f"any false one among these {len(verdicts)} verdicts ({len(cells)} cells, "
                f"{len(whole_judged)} pooled over thread counts) within {100 * float(stats.ERROR_RATE):.0f} % "
                f"(family-wise); intervals at the level of each one's step ({shown})"
                + (f"; {left_out} comparisons of disturbed cells left out, with no verdict" if left_out else ""))

    def comparison_lines(self):
        """One line per compared label, picture and version: "after b, bundled, Version2: 10 % faster
        (7-12 %) pooled over 1-16 threads; 12 % faster (8-15 %) at 8-16 threads, the same (...) at 1-4"."""
        compared, pooled = self.comparisons()
        lines = []
        for label, by_key in compared.items():
            for (picture, version), by_threads in by_key.items():
                whole = pooled.get(label, {}).get((picture, version))
                counts = sorted(by_threads)
                over = thread_ranges(counts, counts)
                start = ("" if not whole else f"not pooled over {over} threads, {whole['why']}; " if whole.get("why")
                         else f"not pooled over {over} threads, whose ratios differ in direction; " if whole["differ"]
                         else f"{verdict_text([whole])} pooled over {over} threads; ")
                lines.append(f"{label}, {picture}, {version}: {start}{verdict_words(by_threads)}")
        return lines

    def verdict_records(self):
        """Every verdict as result.json keeps it, the thread counts of a pooled one as a list."""
        compared, pooled = self.comparisons()
        records = []
        for label, by_key in compared.items():
            for (picture, version), by_threads in by_key.items():
                shown = [(threads, one) for threads, one in by_threads.items()]
                if (picture, version) in pooled.get(label, {}):
                    shown.append((sorted(by_threads), pooled[label][picture, version]))
                for threads, one in shown:
                    differ = one.get("differ")
                    records.append({"build": label, "baseline": self.baseline, "series": picture, "version": version,
                                    "threads": threads, "ratio": one["ratio"],
                                    "interval": list(one["interval"]) if one["interval"] else None,
                                    "level": one["level"], "verdict": stats.DIFFER if differ else one["verdict"],
                                    "p_value": one["p_value"],
                                    "would_have_seen": None if differ or one.get("why") or one["verdict"] in (
                                        stats.FASTER, stats.SLOWER) else stats.would_have_seen(one["ratio"],
                                                                                                one["interval"]),
                                    "why": one.get("why"),
                                    "words": "ratios differ in direction" if differ else verdict_text([one])})
        return records

    def title(self, block):
        picture = block["series"]["picture"]
        return f"{block['label']}, {block['series']['name']} picture {picture['cols']} x {picture['rows']}"

    def not_compared_line(self):
        return f"not compared: {not_compared_words(self.uncompared)}"
