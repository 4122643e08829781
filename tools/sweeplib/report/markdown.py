"""The report as Markdown: summary.md, with the environment, each block's table, every cell
explained, measured / expected, the regions entered and the medians side by side."""

import math

from .. import model, results, stats
from ..record import table_programs, version_name
from .console import environment_lines
from .content import block_format, build_facts, full_resolution, half_width_words, machine_facts, run_facts


# The instrumented runs' time above the timed cell's that the summary flags.
PARTS_COST = 0.10


def three_digits(value):
    """The value with three significant digits, trailing zeros kept."""
    decimals = 2 - math.floor(math.log10(value)) if value > 0 else 2
    return f"{value:.{max(decimals, 0)}f}"


def environment_table(names, results):
    """The environment of several folders side by side, one column per folder."""
    rows = {}
    for column, result in enumerate(results):
        facts = machine_facts(result["machine"]) + run_facts(result)
        for number, build in enumerate(result["builds"], start=1):
            facts.append((f"Build {number}", f"{build['label']}: {build['folder']}"))
            facts += [(f"Build {number} {name.lower()}", value) for name, value in build_facts(build)]
        seen = {}
        for name, value in facts:
            # A fact that repeats (one picture per series) gets a row per repetition.
            seen[name] = seen.get(name, 0) + 1
            row = name if seen[name] == 1 else f"{name} {seen[name]}"
            rows.setdefault(row, [""] * len(results))[column] = value
    lines = ["| | " + " | ".join(names) + " |", "|---|" + "---|" * len(names)]
    lines += [f"| {name} | " + " | ".join(cell.replace("|", "\\|") for cell in cells) + " |"
              for name, cells in rows.items()]
    return lines


def cell_table(report, block):
    """Every cell of the block with its spread, speed-up and the cost model's explanation."""
    lines = ["| Version | Threads | Runs | Median (s) | 95 % interval (s) | ± | Min (s) | Max (s) | Speed-up "
             "| Efficiency | Regions | µs per region | Regions (s) | Serial (s) | Work (s) | Slowest core (s) "
             "| Expected (s) | Measured / expected |",
             "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"]
    printed = block_format(block).cell_decimals  # the seconds as the programs print them
    for row in report.rows(block):
        # At full resolution, four significant digits, so that a cell of milliseconds shows its spread.
        decimals = (max(printed, 3 - math.floor(math.log10(row["median"]))) if full_resolution(block)
                    and row["median"] > 0 else printed)
        ratio = row["one_thread"] / row["median"] if row["one_thread"] and row["median"] else None
        cell = row["model"]
        explained = (f"{cell['regions']:,} | {three_digits(1e6 * cell['cost'])} | "
                     + " | ".join("-" if cell[key] is None else f"{cell[key]:.4f}" for key in model.TERMS)
                     + f" | {cell['expected']:.4f} | "
                     + (f"{row['median'] / cell['expected']:.2f}" if cell["expected"] > 0 else "n/a")
                     if cell else " | ".join(["n/a"] * 8))
        lines.append(
            f"| {version_name(row['entry'])} | {row['threads']} | {len(row['times'])} | "
            f"{row['median']:.{decimals}f} | {interval_cells(row, decimals)} | "
            f"{min(row['times']):.{decimals}f} | {max(row['times']):.{decimals}f} | "
            f"{f'{ratio:.2f}' if ratio else 'n/a'} | "
            f"{three_digits(100 * ratio / row['threads']) + ' %' if ratio else 'n/a'} | {explained} |")
    return lines


def interval_cells(row, decimals):
    """A cell's 95 % interval, its seconds with decimals decimals, and its half-width as a share of
    the median, flagged in bold when wide or missing."""
    if row["interval"] is None:
        return f"none | **{row['flag']}**"
    half_width = half_width_words(row["half_width"])
    return (f"{row['interval'][0]:.{decimals}f}-{row['interval'][1]:.{decimals}f} | "
            + (f"**{half_width} {row['flag']}**" if row["flag"] else half_width))


def ratio_cell(compared):
    """A ratio of times with its interval and verdict: "0.88 (0.85-0.91) **faster**"."""
    if compared["ratio"] is None:
        return "n/a (a time of 0)"
    verdict = compared["verdict"]
    shown = f"**{verdict}**" if verdict in (stats.FASTER, stats.SLOWER) else verdict
    if compared["interval"] is None:
        return f"{compared['ratio']:.2f} (too few runs) {shown}"
    low, high = compared["interval"]
    return f"{compared['ratio']:.2f} ({low:.2f}-{high:.2f}) {shown}"


def comparison_table(report):
    """Per shared cell, each label's ratio of times to the baseline's, with interval and verdict."""
    compared, _ = report.comparisons()
    labels = list(compared)
    keys = list(dict.fromkeys((picture, version, threads) for by_key in compared.values()
                              for (picture, version), by_threads in by_key.items() for threads in by_threads))
    lines = ["| Series | Version | Threads | " + " | ".join(f"{label} / {report.baseline}" for label in labels) + " |",
             "|---|---|---:|" + "---|" * len(labels)]
    series_order = list(dict.fromkeys(picture for picture, _, _ in keys))
    for picture, version, threads in sorted(keys, key=lambda k: (series_order.index(k[0]), k[1], k[2])):
        lines.append(f"| {picture} | {version} | {threads} | " + " | ".join(
            ratio_cell(compared[label][picture, version][threads])
            if threads in compared[label].get((picture, version), {}) else "-" for label in labels) + " |")
    return lines


def distance_lines(report, block):
    """Measured / expected per version and thread count, then per version the cells the model
    misses, each with the term off most; at one thread the model is the measurement, so those
    cells are left out."""
    ratios, cells = {}, {}
    for row in report.rows(block):
        if row["model"]:
            cells.setdefault(version_name(row["entry"]), {})[row["threads"]] = (row["median"], row["model"])
        if row["threads"] > 1 and row["model"] and row["model"]["expected"] > 0:
            ratios.setdefault(version_name(row["entry"]), {})[row["threads"]] = (
                row["median"] / row["model"]["expected"])
    counts = sorted({threads for by_threads in ratios.values() for threads in by_threads})
    if not counts:
        return []
    lines = ["| Version | " + " | ".join(f"{threads} threads" for threads in counts) + " |",
             "|---|" + "---:|" * len(counts)]
    lines += [f"| {version} | " + " | ".join(f"{by_threads[threads]:.2f}" if threads in by_threads else "-"
                                             for threads in counts) + " |"
              for version, by_threads in ratios.items()]
    low, high = model.EXPLAINED
    measured = {(version_name(row["entry"]), row["threads"]): row["measured"] for row in report.rows(block)}
    misses, fitted = [], False
    for version, by_threads in ratios.items():
        words = []
        for threads, ratio in by_threads.items():
            if model.explained(*cells[version][threads]):
                continue
            parts = measured[version, threads]
            if parts:
                part, seconds, term, expected = model.missed_part(cells[version][threads][1], parts["parts"])
                words.append(f"{threads} threads ({ratio:.2f}; {part} {seconds:.4f} s against the model's {term} "
                             f"{expected:.4f} s)")
                continue
            fitted = True
            term = model.missed_term(cells[version], threads)
            words.append(f"{threads} threads ({ratio:.2f}" + (f"; {term[0]}, about {term[1]:.2f} times its expected "
                                                            "part" if term else "") + ")")
        if words:
            misses.append(f"- {version} misses at {', '.join(words)}")
    if misses:
        how = ("the part measured in its instrumented runs that differs most from the model's term for it"
               + ("; where none were measured, the term that, scaled to close the cell's gap, fits the version's "
                  "other cells best" if fitted else ""))
        lines += ["", f"Outside {low:.2f}-{high:.2f}, with {how}:", "", *misses]
    contradicted = {}
    for row in report.rows(block):
        if row["threads"] > 1 and row["model"] and row["measured"]:
            for probe, part, seconds, term, expected in model.contradicted_probe(row["model"], row["measured"]["parts"]):
                contradicted.setdefault(probe, []).append(
                    f"{version_name(row['entry'])} at {row['threads']} threads, {part} {seconds:.4f} s against the model's "
                    f"{term} {expected:.4f} s")
    if contradicted:
        lines += ["", "Probes that the cells' measured parts contradict (a term or its part of 10 % of the cell "
                      "or more, the part outside half to twice the term):", ""]
        lines += [f"- {probe}: {'; '.join(cells_words)}" for probe, cells_words in contradicted.items()]
    if block["parts"] is None:
        lines += ["", "The serial parts and the cores' speeds were not measured in this folder (a sweep from "
                      "before they were, or a build without model-parts): expected is the model without them, "
                      "the regions and the work shared among cores of one speed."]
    return lines


def parts_lines(report, block):
    """Per cell with instrumented runs: its measured parts in words, then the table of their medians
    and of the instrumented time against the timed cell, flagged where the measuring cost more than
    PARTS_COST."""
    rows = [row for row in report.rows(block) if row["measured"]]
    if not rows:
        return []
    lines = [f"- {version_name(row['entry'])} at {row['threads']} "
             f"{'thread' if row['threads'] == 1 else 'threads'}: {model.part_words(row['measured']['parts'])}"
             for row in rows]
    lines += ["", "| Version | Threads | Runs | Instrumented (s) | / timed | "
              + " | ".join(f"{model.PART_NAMES[part].capitalize()} (s)" for part in results.PARTS)
              + " | Parts / instrumented |", "|---|---:|---:|---:|---:|" + "---:|" * len(results.PARTS) + "---:|"]
    for row in rows:
        measured = row["measured"]
        cost = measured["seconds"] / row["median"] if row["median"] > 0 else None
        cost_words = "n/a" if cost is None else f"**{cost:.2f}**" if cost > 1 + PARTS_COST else f"{cost:.2f}"
        total = sum(measured["parts"].values())
        adds_up = f"{total / measured['seconds']:.3f}" if measured["seconds"] > 0 else "n/a"
        lines.append(f"| {version_name(row['entry'])} | {row['threads']} | {measured['runs']} | "
                     f"{measured['seconds']:.4f} | {cost_words} | "
                     + " | ".join(f"{measured['parts'][part]:.4f}" for part in results.PARTS) + f" | {adds_up} |")
    costly = [row for row in rows if row["median"] > 0 and row["measured"]["seconds"] / row["median"] > 1 + PARTS_COST]
    if costly:
        lines += ["", f"In bold: instrumented runs more than {100 * PARTS_COST:.0f} % slower than the timed cell "
                      "(the measuring's own cost, or the noise between runs)."]
    return lines


def regions_lines(report, block):
    """The regions each version enters on the block's picture, and what they are like."""
    record, picture = block["build"]["record"], block["series"]["picture"]
    lines = ["| Version | Program | Regions per run | Regions per pass | Region | Work-shared loop |",
             "|---|---|---:|---|---|---|"]
    for entry in table_programs(record):
        if entry["name"] not in block["series"]["programs"]:
            continue
        regions = model.regions_per_run(record, entry, picture["rows"], picture["cols"])
        lines.append(f"| {version_name(entry)} | {entry['name']} | "
                     f"{regions:,} | `{entry['regions_per_pass']}` | "
                     f"{entry['region_kind']} | {entry['shared_loop'].replace('_', ' ')} |")
    return lines


def side_by_side_lines(report):
    """The medians of every compared block side by side, one column per label."""
    labels = list(dict.fromkeys(block["label"] for block in report.compared))
    picture_names = report.picture_names()
    cells, keys = {}, []
    for block in report.compared:
        for row in report.rows(block):
            key = (picture_names[block["series"]["picture"]["sha256"]], version_name(row["entry"]), row["threads"])
            if key not in keys:
                keys.append(key)
            cells[key + (block["label"],)] = f"{row['median']:.{block_format(block).cell_decimals}f}"
    lines = ["| Series | Version | Threads | " + " | ".join(labels) + " |",
             "|---|---|---:|" + "---:|" * len(labels)]
    series_order = list(dict.fromkeys(series for series, _, _ in keys))
    for key in sorted(keys, key=lambda k: (series_order.index(k[0]), k[1], k[2])):
        lines.append(f"| {key[0]} | {key[1]} | {key[2]} | " + " | ".join(
            cells.get(key + (label,), "-") for label in labels) + " |")
    return lines


def summary(report, no_plot=None):
    """The text of summary.md; no_plot: why sweep.png was not drawn, None when it was, to show it."""
    parts = ["# Smoothing sweep", ""]
    warnings = report.busy_warnings() + report.setting_warnings()
    parts += [*("- " + warning for warning in warnings), ""] if warnings else []
    if report.several:
        parts += ["## Environment", "", *environment_table(report.names, report.results), ""]
    else:
        parts += ["```text", *environment_lines(report.results[0]), "```", ""]
    for block in report.blocks:
        parts += [f"## {report.title(block)}", "", "```text", *report.table_lines(block), "```", ""]
        parts += ["- " + warning for warning in report.short_cell_warnings(block)]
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
        parts += ["### Regions entered", "", *regions_lines(report, block), ""]
    if len({block["label"] for block in report.compared}) > 1:
        parts += ["## Medians side by side (s)", ""]
        parts += [report.not_compared_line(), ""] if report.uncompared else []
        parts += [*side_by_side_lines(report), ""]
    if report.history_words:
        parts += ["## Baseline", "", f"{report.history_words[0].upper()}{report.history_words[1:]}.", ""]
    if len({block["label"] for block in report.compared}) > 1 and not report.recalled:
        parts += [f"## Against {report.baseline}", "", f"Verdicts: {report.family_words()}.", "",
                  *("- " + line for line in report.comparison_lines()), "", *comparison_table(report), "",
                  f"Each cell: the ratio of its times to {report.baseline}'s, the Hodges-Lehmann estimate on "
                  "log times with its distribution-free interval from the rank-sum law (pooled: over the "
                  "thread counts, each run set only against the baseline's at its own count), and the verdict: "
                  "faster or slower when the interval lies wholly below or above 1, the same when it lies "
                  f"within {100 * stats.NOISE:.0f} % of 1 (an equivalence test), undecided otherwise. Faster is "
                  f"the time saved, slower the time added, as a share of {report.baseline}'s.", ""]
    parts += [f"95 % interval: of the median, from the order statistics of the runs (at least "
              f"{stats.LEAST_RUNS} runs); ±: its half-width as a share of the median, marked wide above "
              f"{100 * stats.NOISE:.0f} %.", ""]
    parts += ["Expected = regions + serial parts + work + slowest core. Regions: those entered x the measured "
              "cost of one empty region of the same kind, at the same team size and pinning. Serial parts: "
              "the copy-backs between passes and the setup of a call, timed by model-parts in the calling "
              "thread. Work: the one-thread time less its regions and serial parts, times the share of it "
              "that the busiest thread gets. Slowest core: what each loop waits beyond that for its slowest "
              "share, every thread's block at the measured speed of the core it is pinned to. "
              "-: not measured (the model without it); n/a: no region cost or no one-thread time was "
              "measured.", ""]
    if no_plot is None:
        parts += ["![Time, speed-up and where the time goes](sweep.png)", ""]
        if len(report.labels) > 1:
            parts += ["![Each build and setting per version](builds.png)", ""]
    else:
        parts += [f"No plot: {no_plot}.", ""]
    return "\n".join(parts)
