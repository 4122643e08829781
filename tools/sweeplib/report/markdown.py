"""The report as Markdown: summary.md, with the environment, each block's table, every cell
explained, measured / expected, the regions entered and the medians side by side."""

import math

from .. import model, stats, taken
from ..record import part_names, table_programs, version_name
from .console import environment_lines
from .content import TIMED_BAND, environment, half_width_words, instrumented_ratio, off_timed


def three_digits(value):
    """The value with three significant digits, trailing zeros kept."""
    decimals = 2 - math.floor(math.log10(value)) if value > 0 else 2
    return f"{value:.{max(decimals, 0)}f}"


def table(heads, aligns, rows):
    """A Markdown table; aligns: a letter per column, "l" or "r"."""
    def line(cells):
        return "|" + "".join(f" {cell} |" if cell else " |" for cell in cells)
    return [line(heads), "|" + "".join("---:|" if align == "r" else "---|" for align in aligns),
            *(line(str(cell).replace("|", "\\|") for cell in row) for row in rows)]


def environment_table(names, results):
    """The environment of several folders side by side, one column per folder."""
    rows = {}
    for column, result in enumerate(results):
        seen = {}
        for key, _, own, facts in environment(result, with_core_pairs=True):
            for name, value in ([(key, own)] if key else []) + [(f"{key} {name.lower()}" if key else name, value)
                                                                for name, value in facts]:
                # A fact that repeats (one picture per series) gets a row per repetition.
                seen[name] = seen.get(name, 0) + 1
                row = name if seen[name] == 1 else f"{name} {seen[name]}"
                rows.setdefault(row, [""] * len(results))[column] = value
    return table(["", *names], "l" * (len(names) + 1), [[name, *cells] for name, cells in rows.items()])


def cell_table(report, block):
    """Every cell of the block with its spread, speed-up and the cost model's explanation."""
    printed = block["build"]["record"]["cell_decimals"]  # the seconds as the programs print them
    rows = []
    for row in block["rows"]:
        # Four significant digits, so that a cell of milliseconds shows its spread.
        decimals = max(printed, 3 - math.floor(math.log10(row["median"]))) if row["median"] > 0 else printed
        ratio = row["one_thread"] / row["median"] if row["one_thread"] and row["median"] else None
        cell = row["model"]
        explained = ([f"{cell['regions']:,}", three_digits(1e6 * cell["cost"]),
                      *(f"{cell[key]:.4f}" for key in model.TERMS),
                      f"{cell['expected']:.4f}", f"{row['median'] / cell['expected']:.2f}" if cell["expected"] > 0
                      else "n/a"] if cell else ["n/a"] * 8)
        found = row["disturbed"]
        rows.append([version_name(row["entry"]), row["threads"], len(row["times"]), f"{row['median']:.{decimals}f}",
                     *interval_cells(row, decimals),
                     f"**{found['runs']} of {found['of']} runs, up to {taken.percent(found['share'])}, "
                     f"{taken.cores_words(found['cores'])}**" if found else "-",
                     f"{min(row['times']):.{decimals}f}",
                     f"{max(row['times']):.{decimals}f}", f"{ratio:.2f}" if ratio else "n/a",
                     three_digits(100 * ratio / row["threads"]) + " %" if ratio else "n/a", *explained])
    return table(["Version", "Threads", "Runs", "Median (s)", "95 % interval (s)", "±", "Disturbed", "Min (s)",
                  "Max (s)", "Speed-up", "Efficiency", "Regions", "µs per region", "Regions (s)", "Serial (s)",
                  "Work (s)", "Slowest core (s)", "Expected (s)", "Measured / expected"], "l" + "r" * 18, rows)


def interval_cells(row, decimals):
    """A cell's 95 % interval and its half-width as a share of the median, flagged in bold."""
    if row["interval"] is None:
        return ["none", f"**{row['flag']}**"]
    half_width = half_width_words(row["half_width"])
    return [f"{row['interval'][0]:.{decimals}f}-{row['interval'][1]:.{decimals}f}",
            f"**{half_width} {row['flag']}**" if row["flag"] else half_width]


def ratio_cell(compared):
    """A ratio of times with its interval and verdict: "0.88 (0.85-0.91) **faster**"."""
    if compared["ratio"] is None:
        return "n/a (a time of 0)"
    verdict = compared["verdict"]
    shown = (f"**{verdict}**" if verdict in (stats.FASTER, stats.SLOWER) else
             f"{verdict} (disturbed)" if compared.get("why") else verdict)
    if compared["interval"] is None:
        return f"{compared['ratio']:.2f} (too few runs) {shown}"
    low, high = compared["interval"]
    return f"{compared['ratio']:.2f} ({low:.2f}-{high:.2f}) {shown}"


def by_series(cells):
    """The keys (series, version, threads) of cells, the series in the order they first come."""
    order = list(dict.fromkeys(series for series, _, _ in cells))
    return sorted(cells, key=lambda key: (order.index(key[0]), key[1], key[2]))


def comparison_table(report):
    """Per shared cell, each label's ratio of times to the baseline's, with interval and verdict."""
    compared, _ = report.comparisons()
    cells = {(picture, version, threads): None for by_key in compared.values()
             for (picture, version), by_threads in by_key.items() for threads in by_threads}
    return table(["Series", "Version", "Threads", *(f"{label} / {report.baseline}" for label in compared)],
                 "llr" + "l" * len(compared),
                 [[*key, *(ratio_cell(compared[label][key[:2]][key[2]])
                           if key[2] in compared[label].get(key[:2], {}) else "-" for label in compared)]
                  for key in by_series(cells)])


def distance_lines(report, block):
    """Measured / expected per version and thread count beyond one thread (where the model is the
    measurement), the cells the model misses with the measured part off most, and the probes that
    the cells contradict."""
    ratios, contradicted = {}, {}
    for row in block["rows"]:
        if row["threads"] > 1 and row["model"] and row["model"]["expected"] > 0:
            ratios.setdefault(version_name(row["entry"]), {})[row["threads"]] = row
        elif row["threads"] == 1 and row["model"]:
            for probe, term, expected in model.contradicted_at_one_thread(row["model"]):
                contradicted.setdefault(probe, []).append(
                    f"{version_name(row['entry'])} at 1 thread, {row['median']:.4f} s against its {term} of "
                    f"{expected:.4f} s alone (cut to the cell's time)")
    counts = sorted({threads for by_threads in ratios.values() for threads in by_threads})
    if not counts and not contradicted:
        return []
    lines = table(["Version", *(f"{threads} threads" for threads in counts)], "l" + "r" * len(counts),
                  [[version, *(f"{by_threads[threads]['median'] / by_threads[threads]['model']['expected']:.2f}"
                               if threads in by_threads else "-" for threads in counts)]
                   for version, by_threads in ratios.items()]) if counts else []
    misses = []
    for version, by_threads in ratios.items():
        words = []
        for threads, row in by_threads.items():
            cell, parts = row["model"], row["measured"] and row["measured"]["parts"]
            if parts and not model.explained(row["median"], cell):
                part, seconds, term, expected = model.missed_part(cell, parts)
                words.append(f"{threads} threads ({row['median'] / cell['expected']:.2f}; {part} {seconds:.4f} s "
                             f"against the model's {term} {expected:.4f} s)")
            where = f"{version} at {threads} threads"
            if parts:
                for probe, part, seconds, term, expected in model.contradicted_probe(cell, parts):
                    contradicted.setdefault(probe, []).append(
                        f"{where}, {part} {seconds:.4f} s against the model's {term} {expected:.4f} s")
            else:
                for probe, term, expected in model.contradicted_by_time(cell, row["median"]):
                    contradicted.setdefault(probe, []).append(
                        f"{where}, {row['median']:.4f} s against the model's {cell['expected']:.4f} s with its "
                        f"{term} of {expected:.4f} s")
        if words:
            misses.append(f"- {version} misses at {', '.join(words)}")
    if misses:
        low, high = model.EXPLAINED
        lines += ["", f"Outside {low:.2f}-{high:.2f}, with the part measured in its instrumented runs that differs "
                      "most from the model's term for it:", "", *misses]
    if contradicted:
        lines += ["", "Probes that the cells contradict (a term or its part of 10 % of the cell or more, the part "
                      "outside half to twice the term; where no parts were measured, the largest term "
                      "from a probe, the cell faster than the model by more than half of it):", ""]
        lines += [f"- {probe}: {'; '.join(cells_words)}" for probe, cells_words in contradicted.items()]
    return lines


def instrumented_taken_words(found):
    """What others took from a cell's disturbed instrumented runs, after its parts in words: the
    median run shown may be another."""
    if not found:
        return ""
    return (f"; others took up to {taken.percent(found['share'])} of the call in {found['runs']} of "
            f"{found['of']} instrumented runs ({taken.cores_words(found['cores'])})")


def parts_lines(report, block):
    """Per cell with instrumented runs: its measured parts in words, then the table of their medians
    and of the instrumented time against the timed cell, flagged where outside TIMED_BAND."""
    rows = [row for row in block["rows"] if row["measured"]]
    if not rows:
        return []
    lines = [f"- {version_name(row['entry'])} at {row['threads']} "
             f"{'thread' if row['threads'] == 1 else 'threads'}: {model.part_words(row['measured']['parts'])}"
             + instrumented_taken_words(row["measured"].get("disturbed")) for row in rows]
    names = part_names(block["build"]["record"])
    cells = []
    for row in rows:
        measured, ratio = row["measured"], instrumented_ratio(row)
        total = sum(measured["parts"].values())
        cells.append([version_name(row["entry"]), row["threads"], measured["runs"], f"{measured['seconds']:.4f}",
                      "n/a" if ratio is None else f"**{ratio:.2f}**" if off_timed(row) else f"{ratio:.2f}",
                      *(f"{measured['parts'][part]:.4f}" for part in names),
                      f"{total / measured['seconds']:.3f}" if measured["seconds"] > 0 else "n/a"])
    lines += ["", *table(["Version", "Threads", "Runs", "Instrumented (s)", "/ timed",
                          *(f"{part.capitalize()} (s)" for part in names),
                          "Parts / instrumented"], "l" + "r" * (5 + len(names)), cells)]
    off = [row for row in rows if off_timed(row)]
    if off:
        low, high = TIMED_BAND
        named = "; ".join(f"{version_name(row['entry'])} at {row['threads']} "
                          f"{'thread' if row['threads'] == 1 else 'threads'}, {row['measured']['seconds']:.4f} s "
                          f"against {row['median']:.4f} s timed ({instrumented_ratio(row):.2f})" for row in off)
        lines += ["", f"- warning: instrumented runs outside {low:.2f}-{high:.2f} times the timed median, whose "
                      "parts tell of other runs than the timed ones (the measuring's own cost, or other work on "
                      f"the cores in the one or the other; in bold above, flagged in sweep.png): {named}"]
    return lines


def regions_lines(block):
    """The regions each version enters on the block's picture, and what they are like."""
    record, picture = block["build"]["record"], block["series"]["picture"]
    return table(["Version", "Program", "Regions per run", "Regions per pass", "Region", "Work-shared loop"], "llrlll",
                 [[version_name(entry), entry["name"],
                   f"{model.regions_per_run(record, entry, picture['rows'], picture['cols']):,}",
                   f"`{entry['regions_per_pass']}`", entry["region_kind"], entry["shared_loop"].replace("_", " ")]
                  for entry in table_programs(record) if entry["name"] in block["series"]["programs"]])


def side_by_side_lines(report):
    """The medians of every compared block side by side, one column per label, and beside the
    earlier sweep's programs run again here the medians of its own sweep, then."""
    picture_names = report.picture_names()
    cells = {}
    then = f"{report.earlier['label']}, then" if report.earlier_medians else None
    for block in report.compared:
        decimals = block["build"]["record"]["cell_decimals"]
        for row in block["rows"]:
            key = (picture_names[block["series"]["picture"]["sha256"]], version_name(row["entry"]), row["threads"])
            cells.setdefault(key, {})[block["label"]] = f"{row['median']:.{decimals}f}"
            if then and block["build"]["label"] == report.earlier["label"]:
                earlier = report.earlier_medians.get((block["series"]["picture"]["sha256"], row["entry"]["name"],
                                                      row["threads"]))
                if earlier is not None:
                    cells[key][then] = f"{earlier:.{decimals}f}"
    labels = [*report.labels, *([then] if then else [])]
    return table(["Series", "Version", "Threads", *labels], "llr" + "r" * len(labels),
                 [[*key, *(cells[key].get(label, "-") for label in labels)] for key in by_series(cells)])


def then_and_now_lines(report):
    """How far the earlier sweep's own medians lie from those its programs gave here."""
    if not report.earlier_medians:
        return []
    ratios = [report.earlier_medians[key] / row["median"] for block in report.compared
              if block["build"]["label"] == report.earlier["label"] for row in block["rows"]
              for key in [(block["series"]["picture"]["sha256"], row["entry"]["name"], row["threads"])]
              if key in report.earlier_medians and row["median"] > 0]
    if not ratios:
        return []
    label = report.earlier["label"]
    return [f"{label}, then: the medians of {report.earlier['folder'].name}'s own sweep, {min(ratios):.2f} to "
            f"{max(ratios):.2f} times those its programs gave here as {label}: the same programs, at another time "
            "on the machine.", ""]


def summary(report, no_plot=None):
    """The text of summary.md; no_plot: why sweep.png was not drawn, None when it was, to show it."""
    parts = ["# Smoothing sweep", ""]
    warnings = report.warnings()
    parts += [*("- " + warning for warning in warnings), ""] if warnings else []
    if report.several:
        parts += ["## Environment", "", *environment_table(report.names, report.results), ""]
    else:
        parts += ["```text", *environment_lines(report.results[0], with_core_pairs=True), "```", ""]
    for block in report.blocks:
        parts += [f"## {report.title(block)}", "", "```text", *report.table_lines(block), "```", ""]
        parts += ["- " + warning for warning in report.interval_warnings(block)]
        measured = parts_lines(report, block)
        parts += ["", "### Every cell explained", ""]
        if measured:
            parts += ["Measured in each cell's instrumented runs, apart from its timed ones (medians):", "",
                      *measured, "", "The model's terms:", ""]
        parts += [*cell_table(report, block), ""]
        distance = distance_lines(report, block)
        if distance:
            parts += ["### Measured / expected", "", *distance, ""]
        parts += ["### Regions entered", "", *regions_lines(block), ""]
    if len(report.labels) > 1:
        parts += ["## Medians side by side (s)", ""]
        parts += [report.not_compared_line(), ""] if report.uncompared else []
        parts += [*side_by_side_lines(report), "", *then_and_now_lines(report)]
    if report.history_words:
        parts += ["## Baseline", "", f"{report.history_words[0].upper()}{report.history_words[1:]}.", ""]
    if len(report.labels) > 1 and not report.recalled:
        parts += [f"## Against {report.baseline}", "", f"Verdicts: {report.family_words()}.", "",
                  *("- " + line for line in report.comparison_lines()), "", *comparison_table(report), "",
                  f"Each cell: the ratio of its times to {report.baseline}'s, the Hodges-Lehmann estimate on "
                  "log times with its distribution-free interval from the rank-sum law (pooled: over the "
                  "thread counts, each run set only against the baseline's at its own count), and the verdict: "
                  "faster or slower when the interval lies wholly below or above 1, the same when it lies "
                  f"within {100 * stats.NOISE:.0f} % of 1 (an equivalence test), undecided otherwise. Faster is "
                  f"the time saved, slower the time added, as a share of {report.baseline}'s. Beside each the same "
                  "or undecided, the smallest change it would have seen at its runs (its interval moved by that "
                  "change lies wholly beyond 1); no verdict is drawn from a cell whose runs other processes "
                  "disturbed, and none pooled over thread counts whose ratios differ in direction.", ""]
    parts += [f"95 % interval: of the median, from the order statistics of the runs (at least "
              f"{stats.LEAST_RUNS} runs); ±: its half-width as a share of the median, marked wide above "
              f"{100 * stats.NOISE:.0f} %.", ""]
    parts += ["Expected = regions + serial parts + work + slowest core. Regions: those entered x the measured "
              "cost of one empty region of the same kind, at the same team size and pinning. Serial parts: "
              "the copy-backs between passes and the setup of a call, timed by model-parts in the calling "
              "thread. Work: the one-thread time less its regions and serial parts, times the share of it "
              "that the busiest thread gets, at the first core's speed while the team's cores compute at once. "
              "Slowest core: what each loop waits beyond that for its slowest share, every thread's block at "
              "the speed of the core it is pinned to, measured by model-parts with the team's cores all at "
              "once (alone in a folder from before that). "
              "n/a: no region cost, no one-thread time or no serial parts and cores' speeds were measured.", ""]
    if no_plot is None:
        parts += ["![Time, speed-up and where the time goes](sweep.png)", ""]
        if len(report.labels) > 1:
            parts += ["![Each build and setting per version](builds.png)", ""]
    else:
        parts += [f"No plot: {no_plot}.", ""]
    return "\n".join(parts)
