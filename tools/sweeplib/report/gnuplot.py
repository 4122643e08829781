"""The report's plots: sweep.dat and sweep.gp, and sweep.png and sweep.svg drawn by gnuplot from
them: time (with each median's 95 % interval) and speed-up against threads, and under them, for each
picture, where each cell's time goes: the parts its instrumented runs measured, stacked in seconds,
beside the cost model's expected time. With several builds or settings, builds.png and builds.svg
set each one's times against the baseline's. gnuplot lays out the panels, each key outside its panel."""

import hashlib
import itertools
import math
import shutil

from .. import children
from .. import taken
from ..record import part_colours, table_programs, version_name
from ..results import write_atomically
from .content import TIMED_BAND, instrumented_ratio, off_timed

# Lines of one label (folder and build) share a point shape, those of one series a dash; a
# version has its colour. Filled shapes: square, circle, triangle, diamond, pentagon.
SHAPES = (5, 7, 9, 13, 15)
# Several labels' points at one thread count are set apart by this much (in powers of two), so
# that their error bars don't cover each other.
DODGE = 0.05
# Where each cell's time goes: the parts its instrumented runs measured, stacked bottom to top in
# their builds' table's order and colours, and beside them the model's expected time, an empty box; a
# cell whose folder measured no parts gets its timed median in grey instead.
TIMED_COLOUR = "#909090"
# The words above a bar, and those of a cell whose instrumented time lies outside TIMED_BAND of its
# timed median.
WORDS_COLOUR = "#000000"
OFF_TIMED_COLOUR = "#d00000"
# A disturbed cell's words, and the ring round its point in the time panel.
DISTURBED_COLOUR = "#e07000"
# Of a cell's slot on the x axis: the stack's and the expected box's centres, and their width.
BAR_OFFSET = 0.18
BAR_WIDTH = 0.34
# A panel of bars leaves room above its highest bar for the longest of its words, turned upright: so
# many characters of them fill a panel's height; the bars keep at least this share of it.
WORDS_PER_PANEL = 70
LEAST_BARS = 0.35
# The versions of a picture share a panel of bars while its highest bar is at most this many times
# its lowest, which then still stands a few pixels high and its parts can be told apart.
READABLE = 30
# The pixels of one panel of sweep.png, two to a row, and of builds.png, up to three to a row.
PANEL_SIZE = (800, 560)
COMPARISON_SIZE = (470, 450)
COMPARISON_COLUMNS = 3
# A build's or setting's colour, by its label, the same in every figure and every run; none of them
# is one of the versions' colours in sweep.png (gnuplot's first colours).
BUILD_COLOURS = ("#c0392b", "#1f4e9c", "#8c564b", "#b8860b", "#e377c2", "#2f4f4f", "#ff1493", "#808000",
                 "#000000", "#bc8f8f")


def quoted(text):
    """A gnuplot single-quoted string, which doubles a quote."""
    return "'" + text.replace("'", "''") + "'"


def number(value, digits):
    """The value for gnuplot, or '?' (missing) where it has no place on a logarithmic axis."""
    return f"{value:.{digits}f}" if value is not None and 0 < value < math.inf else "?"


def thread_axis(threads):
    """A logarithmic axis of the thread counts, with room on both sides (a range of its own, which
    a sweep of one thread count would not have)."""
    return ["set logscale x 2", f"set xrange [{threads[0] / 1.3}:{threads[-1] * 1.3}]",
            f"set xtics ({', '.join(map(str, threads))})", "set xlabel 'threads'"]


def drawing(name, layout, panel_size, body, title=None):
    """The script that draws body, a multiplot of layout (rows, columns) panels, into name.png and
    name.svg by the same commands."""
    rows, columns = layout
    terminal = f"size {columns * panel_size[0]},{rows * panel_size[1]} font ',10' noenhanced"
    # noenhanced: labels are shown as written, a setting's underscores not read as subscripts.
    # Each axis fits its plots with room to spare, so that no point sits on an edge.
    head = [f"if (picture eq '{name}.png') {{ set terminal pngcairo {terminal} }} "
            f"else {{ set terminal svg {terminal} }}",
            "set output picture", "reset", "set datafile missing '?'", "set autoscale fix",
            "set offsets graph 0.08, graph 0.08, graph 0.08, graph 0.08",
            f"set multiplot layout {rows},{columns}" + (f" title {quoted(title)}" if title else "")]
    lines = "\n".join(head + body + ["unset multiplot"]).splitlines()
    return "\n".join([f'do for [picture in "{name}.png {name}.svg"] {{', *("    " + line for line in lines), "}", ""])


def plot_lines(report):
    """Per compared block and version: its style and points."""
    lines = []
    labels = report.labels
    series_names = list(dict.fromkeys(block["series"]["name"] for block in report.compared))
    for block in report.compared:
        rows = block["rows"]
        label_number = labels.index(block["label"])
        for entry in table_programs(block["build"]["record"]):
            points = [row for row in rows if row["entry"] is entry]
            if not points:
                continue
            series = block["series"]["name"]
            style = (f"lc {entry['version']} dt {series_names.index(series) + 1} "
                     f"pt {SHAPES[label_number % len(SHAPES)]}")
            lines.append({"block": block, "entry": entry, "points": points, "style": style,
                          "dodge": 2 ** (DODGE * (label_number - (len(labels) - 1) / 2))})
    return lines


def key_entries(report, lines):
    """The key of the lines: each version's colour and, where there are several, each series' dash
    and each label's point shape, so that a key of a few short entries names every line."""
    versions = {line["entry"]["version"]: version_name(line["entry"]) for line in lines}
    entries = [f"keyentry with lines lc {version} lw 2 title {quoted(name)}" for version, name in sorted(versions.items())]
    series = list(dict.fromkeys(block["series"]["name"] for block in report.compared))
    if len(series) > 1:
        entries += [f"keyentry with lines lc black dt {dash} title {quoted(name)}" for dash, name in enumerate(series, 1)]
    if len(report.labels) > 1:
        entries += [f"keyentry with points lc black pt {SHAPES[number % len(SHAPES)]} title {quoted(label)}"
                    for number, label in enumerate(report.labels)]
    return entries, len(versions)


def part_bars(report):
    """Per compared picture (by its name in the report): its cells' bars in the order of version,
    thread count and label, with the parts measured (None without instrumented runs), the timed
    median, the instrumented time over it where outside TIMED_BAND (off_timed, else None) and, beyond
    one thread (where the model is the median), the model's expected time."""
    names = report.picture_names()
    panels = {name: [] for name in names.values()}
    for block in report.compared:
        for row in block["rows"]:
            if row["median"] <= 0 and not row["measured"]:
                continue
            label = f"V{row['entry']['version']} {row['threads']}" + (
                f" {block['label']}" if len(report.labels) > 1 else "")
            cell = row["model"]
            panels[names[block["series"]["picture"]["sha256"]]].append({
                "order": (row["entry"]["version"], row["threads"], report.labels.index(block["label"])),
                "version": version_name(row["entry"]), "label": label,
                "parts": row["measured"]["parts"] if row["measured"] else None, "median": row["median"],
                "off_timed": instrumented_ratio(row) if off_timed(row) else None,
                "disturbed": row.get("disturbed"),
                "expected": cell["expected"] if cell and row["threads"] > 1 and cell["expected"] > 0 else None})
    return {name: sorted(bars, key=lambda bar: bar["order"]) for name, bars in panels.items() if bars}


def bar_height(bar):
    """The stack's height: its parts' sum, or without parts its timed median."""
    return sum(bar["parts"].values()) if bar["parts"] is not None else bar["median"]


def bar_heights(bar):
    """What a bar's panel must show: its stack, its timed median and its expected box."""
    return [height for height in (bar_height(bar), bar["median"], bar["expected"]) if height]


def readable_groups(bars):
    """A picture's bars (in the order of their versions) in panels, each panel's highest bar (stack,
    timed median or expected box) at most READABLE times its lowest where the bars allow: whole
    versions, or the bars of a version alone where its own exceed that, from the highest down, each
    joining the panel before while that holds."""
    def heights(group):
        return [height for bar in group for height in bar_heights(bar)]

    def readable(group):
        return max(heights(group), default=0) <= READABLE * min(heights(group), default=0)

    units = []
    for _, version_bars in itertools.groupby(bars, key=lambda bar: bar["order"][0]):
        version_bars = list(version_bars)
        units += [version_bars] if readable(version_bars) else [[bar] for bar in version_bars]
    groups = []
    for unit in sorted(units, key=lambda group: -max(heights(group), default=0)):
        if groups and readable(groups[-1] + unit):
            groups[-1] = groups[-1] + unit
        else:
            groups.append(unit)
    return sorted((sorted(group, key=lambda bar: bar["order"]) for group in groups),
                  key=lambda group: group[0]["order"])


def seconds_words(*seconds):
    """Times above a bar, each with three significant digits, in ms where all are below a second; the
    unit after the first."""
    if max(seconds) >= 1:
        return ", ".join(f"{one:.3g}" + " s" * (number == 0) for number, one in enumerate(seconds))
    return ", ".join(f"{1e3 * one:.3g}" + " ms" * (number == 0) for number, one in enumerate(seconds))


def report_colours(report):
    """Each part of the report's builds by name, bottom to top, its colour."""
    return part_colours(build["record"] for result in report.results for build in result["builds"])


def bar_words(bar):
    """The words above a bar: its stack's height, beside it the timed median where it has parts, the
    two's ratio where it lies outside TIMED_BAND, and where others disturbed the cell's runs how many,
    the largest share taken and the cores."""
    if bar["parts"] is None:
        return seconds_words(bar["median"])
    words = seconds_words(bar_height(bar), bar["median"]).replace(", ", ", timed ")
    return words + (f" ({bar['off_timed']:.2f}x)" if bar["off_timed"] else "")


def disturbance_words(bar):
    """The words beside those of a cell whose runs others disturbed, "disturbed 3/20, up to 30 %, core
    3", in orange: how many runs, the largest share of a call they lost and the cores; else none."""
    found = bar["disturbed"]
    return (f"disturbed {found['runs']}/{found['of']}, up to {100 * found['share']:.0f} %, "
            f"{taken.cores_words(found['cores'])}" if found else "")


def bars_data(bars, colours):
    """sweep.dat's block of one panel's bars, a line per bar as the block's first line says; a part
    that a bar's build lacks stands 0 high."""
    lines = ["# per cell: slot; top (s) of " + ", ".join(colours) + "; timed median (s) without parts; "
             "expected (s); the words' height (s); its words; timed median (s) beside parts; the words' colour; "
             "the words of its disturbance"]
    for slot, bar in enumerate(bars):
        parted = bar["parts"] is not None
        tops = (["?"] * len(colours) if not parted else
                [f"{top:.9f}" for top in itertools.accumulate(bar["parts"].get(part, 0.0) for part in colours)])
        timed = "?" if parted else f"{bar['median']:.9f}"
        expected = "?" if bar["expected"] is None else f"{bar['expected']:.9f}"
        beside = f"{bar['median']:.9f}" if parted and bar["median"] > 0 else "?"
        colour = int((OFF_TIMED_COLOUR if bar["off_timed"] else WORDS_COLOUR)[1:], 16)
        lines.append(f"{slot} {' '.join(tops)} {timed} {expected} {max(bar_heights(bar)):.9f} "
                     f"\"{bar_words(bar)}\" {beside} {colour} \"{disturbance_words(bar)}\"")
    return lines


def bars_plot(bars, index, colours):
    """The plot command of one panel's bars: each part a box up to its top in the stack, the top
    one first, so that each box hides the lower part of the one before; the timed median a black
    line across the stack."""
    source = f"'sweep.dat' index {index} using"
    stack, expected = f"($1-{BAR_OFFSET})", f"($1+{BAR_OFFSET})"
    # The column after the parts' tops; then expected, the words' height, the words, the timed median
    # beside parts and the words' colour.
    timed = 2 + len(colours)
    plots = []
    if any(bar["parts"] for bar in bars):
        plots += [f"{source} {stack}:{2 + number} with boxes fc rgb '{colour}' title {quoted(part)}"
                  for number, (part, colour) in reversed(list(enumerate(colours.items())))]
    if any(bar["parts"] is None for bar in bars):
        plots.append(f"{source} {stack}:{timed} with boxes fc rgb '{TIMED_COLOUR}' title 'timed, no parts measured'")
    if any(bar["expected"] for bar in bars):
        plots.append(f"{source} {expected}:{timed + 1} with boxes lc rgb 'black' lw 1.5 fs empty "
                     "title 'expected by the model (beyond 1 thread)'")
    if any(bar["parts"] for bar in bars):
        plots.append(f"{source} {stack}:{timed + 4}:({BAR_WIDTH / 2 + 0.04:g}) with xerrorbars lc rgb 'black' lw 3 "
                     "pt 0 title 'timed median (the stack: the instrumented runs)'")
    if any(bar["off_timed"] for bar in bars):
        low, high = TIMED_BAND
        plots.append(f"keyentry with boxes fc rgb '{OFF_TIMED_COLOUR}' fs solid "
                     f"title 'red words: instrumented outside {low:.2f}-{high:.2f}x timed'")
    if any(bar["disturbed"] for bar in bars):
        plots.append(f"keyentry with boxes fc rgb '{DISTURBED_COLOUR}' fs solid title {quoted(DISTURBED_WORDS)}")
        # Beside the stack's words, over the expected box.
        plots.append(f"{source} {expected}:{timed + 2}:{timed + 6} with labels rotate by 90 left offset 0,0.4 "
                     f"font ',7' tc rgb '{DISTURBED_COLOUR}' notitle")
    plots.append(f"{source} {stack}:{timed + 2}:{timed + 3}:{timed + 5} with labels rotate by 90 left offset 0,0.4 "
                 "font ',7' tc rgb variable "
                 "notitle")
    return "plot " + ", \\\n     ".join(plots)


def time_range(lines):
    """Beyond the lowest and highest time the time panel shows (a median or an interval's end), by a
    half and a double, which its offsets stay within."""
    times = [value for line in lines for row in line["points"] for value in (row["median"], *(row["interval"] or ()))
             if value > 0]
    return min(times) / 2, max(times) * 2


def speed_up_interval(one, row):
    """The speed-up's interval that the one-thread cell's and this cell's median intervals allow: from
    the low end of the one-thread interval over the high end of this one's to the other way round;
    None twice without both."""
    if one is None or not one["interval"] or not row["interval"] or min(*one["interval"], *row["interval"]) <= 0:
        return None, None
    return one["interval"][0] / row["interval"][1], one["interval"][1] / row["interval"][0]


DISTURBED_WORDS = (f"orange: disturbed, others took more than {taken.percent(taken.DISTURBED)} of the call "
                   "from some of its runs")
DISTURBED_KEY = "disturbed (orange ring)"
# A disturbed cell's point, ringed in sweep.png's time panel and in builds.png, and the ring's key entry.
DISTURBED_RING = f"with points pt 6 ps 2.5 lw 2 lc rgb '{DISTURBED_COLOUR}'"
DISTURBED_RING_ENTRY = f"keyentry {DISTURBED_RING} title {quoted(DISTURBED_KEY)}"
IDEAL = "x with lines lc rgb '#606060' dt 2 title 'ideal'"


def plot_files(report):
    """sweep.dat and the script drawing sweep.png and sweep.svg from it."""
    lines = plot_lines(report)
    data, time_plots, speed_up_plots = [], [], []
    for index, line in enumerate(lines):
        block, entry = line["block"], line["entry"]
        data.append(f"# {block['label']} {block['series']['name']} {entry['name']}: threads, median, "
                    "speed-up, 95 % interval low and high, plotted threads, speed-up's interval low and high, "
                    "median where disturbed")
        speed_ups, bounded, one = [], False, next((row for row in line["points"] if row["threads"] == 1), None)
        for row in line["points"]:
            speed_ups.append(row["one_thread"] / row["median"] if row["one_thread"] and row["median"] else None)
            low, high = row["interval"] or (None, None)
            # At one thread the speed-up is 1, the cell set against itself.
            slow, fast = speed_up_interval(one, row) if speed_ups[-1] and row is not one else (None, None)
            bounded |= slow is not None
            data.append(f"{row['threads']} {number(row['median'], 4)} {number(speed_ups[-1], 4)} {number(low, 3)} "
                        f"{number(high, 3)} {row['threads'] * line['dodge']:.4f} {number(slow, 4)} {number(fast, 4)} "
                        f"{number(row['median'] if row.get('disturbed') else None, 4)}")
        data += ["", ""]
        plotted = f"'sweep.dat' index {index} using 6"
        # The error bars first, so that the points are drawn over them; gnuplot refuses a plot of
        # none but missing points (a line without a time, a sweep without one thread).
        if any(row["interval"] for row in line["points"]):
            time_plots.append(f"{plotted}:2:4:5 with yerrorbars {line['style']} ps 0 notitle")
        if any(row["median"] > 0 for row in line["points"]):
            time_plots.append(f"{plotted}:2 with linespoints {line['style']} notitle")
        if any(row.get("disturbed") and row["median"] > 0 for row in line["points"]):
            time_plots.append(f"{plotted}:9 {DISTURBED_RING} notitle")
        if bounded:
            speed_up_plots.append(f"{plotted}:3:7:8 with yerrorbars {line['style']} ps 0 notitle")
        if any(speed_ups):
            speed_up_plots.append(f"{plotted}:3 with linespoints {line['style']} notitle")

    key, versions = key_entries(report, lines)
    if any(row.get("disturbed") for line in lines for row in line["points"]):
        key.append(DISTURBED_RING_ENTRY)
    threads = sorted({row["threads"] for line in lines for row in line["points"]})
    body = [
        *thread_axis(threads),
        "set grid",
        "set logscale y",
        decade_tics(*time_range(lines)),
        "set title 'Filter time: median and its 95 % interval'",
        "set ylabel 'seconds'",
        # The versions in the key's first column, then the series and labels, under the panel.
        f"set key outside below center vertical maxrows {versions} Left reverse samplen 4",
        f"plot {', '.join(time_plots + key)}",
        "set title 'Speed-up against one thread: medians, with the interval their 95 % intervals allow'",
        "set ylabel 'speed-up'",
        # A tic at every doubling, where the powers of ten would leave a few threads' axis bare.
        f"set ytics ({', '.join(f'{2.0 ** power:g}' for power in range(-4, max(threads).bit_length() + 2))})",
        # Above the ideal line's start, where no speed-up of a few threads reaches.
        "set key inside top left Left reverse",
        f"plot {', '.join([IDEAL, *speed_up_plots])}",
        # Stacked parts on a linear axis from 0, where each part's height is its time, each panel's
        # own, with room above the highest bar for its words.
        "unset logscale",
        "set autoscale x",
        "set ytics autofreq",
        "set offsets 0.6, 0.6, 0, 0",
        f"set boxwidth {BAR_WIDTH} absolute",
        "set style fill solid 0.85 border -1",
        "set grid noxtics ytics",
        "unset xlabel",
        "set ylabel 'seconds'",
        "set key outside below center horizontal maxcols auto samplen 2",
    ]
    panels = [(picture, bars) for picture, all_bars in part_bars(report).items()
              for bars in readable_groups(all_bars)]
    colours = report_colours(report)
    for number_of, (picture, bars) in enumerate(panels):
        data += bars_data(bars, colours) + ["", ""]
        tics = ", ".join(f"{quoted(bar['label'])} {slot}" for slot, bar in enumerate(bars))
        versions = " and ".join(dict.fromkeys(bar["version"] for bar in bars))
        longest = max(len(words) for bar in bars for words in (bar_words(bar), disturbance_words(bar)))
        top = max(height for bar in bars for height in bar_heights(bar)) / max(LEAST_BARS, 0.95 - longest / WORDS_PER_PANEL)
        body += [f"set title {quoted(f'Where the time goes: {versions}, {picture} picture')}",
                 f"set yrange [0:{top:.9g}]",
                 f"set xtics ({tics}) rotate by 90 right font ',8' nomirror",
                 bars_plot(bars, len(lines) + number_of, colours)]
    return "\n".join(data) + "\n", drawing("sweep", (1 + math.ceil(len(panels) / 2), 2), PANEL_SIZE, body)


def label_colours(labels):
    """Each label's colour: the one its name's checksum picks, or, where an earlier label of the
    figure has it, the next free one."""
    colours = {}
    for label in labels:
        first = int(hashlib.sha256(label.encode()).hexdigest(), 16) % len(BUILD_COLOURS)
        free = [colour for colour in BUILD_COLOURS[first:] + BUILD_COLOURS[:first] if colour not in colours.values()]
        colours[label] = free[0] if free else BUILD_COLOURS[first]
    return colours


def ratio_axis(values, room=1.1):
    """The commands of a ratio axis that holds values with room to spare: linear with gnuplot's own
    tics within a factor of three, where it hardly differs from a logarithmic one, and otherwise
    logarithmic with tics at 1, 2 and 5 times the powers of ten, which gnuplot's leave out."""
    low, high = min(values) / room, max(values) * room
    axis = [f"set yrange [{low:.6g}:{high:.6g}]"]
    if high / low <= 3:
        return axis + ["unset logscale y", "set ytics autofreq"]
    return axis + ["set logscale y", decade_tics(low, high)]


def decade_tics(low, high):
    """The tics of a logarithmic axis from low to high at 1, 2 and 5 times the powers of ten, where
    gnuplot's own, at the powers alone, leave an axis of less than a decade or two bare."""
    tics = [mantissa * 10.0 ** exponent for exponent in range(math.floor(math.log10(low)), math.ceil(math.log10(high)) + 1)
            for mantissa in (1, 2, 5) if low <= mantissa * 10.0 ** exponent <= high]
    return f"set ytics ({', '.join(f'{tic:g}' for tic in tics)})"


def comparison_panels(report):
    """Per picture and version, in their order, each label's verdicts by thread count."""
    compared, _ = report.comparisons()
    order = list(report.picture_names().values())
    panels = {}
    for label, by_key in compared.items():
        for key, by_threads in by_key.items():
            panels.setdefault(key, {})[label] = by_threads
    return {key: panels[key] for key in sorted(panels, key=lambda key: (order.index(key[0]), key[1]))}


def comparison_files(report):
    """builds.dat and the script drawing builds.png and builds.svg from it: a panel per version and
    picture, each label's ratio of times to the baseline's with its verdict's interval, each label
    in its own colour and, as in sweep.png, point shape, and ringed as there where its cell or the
    baseline's was disturbed (the comparison gives no verdict). None with fewer than two labels."""
    labels = report.labels
    panels = comparison_panels(report)
    if len(labels) < 2 or not panels:
        return None
    others = [label for label in labels if label != report.baseline]
    colours = label_colours(labels)
    threads = sorted({count for by_label in panels.values() for by_threads in by_label.values() for count in by_threads})

    def style(label):
        return f"lc rgb '{colours[label]}' pt {SHAPES[labels.index(label) % len(SHAPES)]}"

    data, body = [], [*thread_axis(threads), f"set ylabel {quoted(f'time / {report.baseline}')}", "set grid",
                      "set key outside below center horizontal Left reverse samplen 3"]
    index = 0
    for (picture, version), by_label in panels.items():
        plots = [f"1 with lines lc rgb '#606060' dt 2 lw 2 title {quoted(f'{report.baseline} (baseline)')}"]
        values, ringed = [1.0], False
        for label in others:
            by_threads = by_label.get(label)
            if not by_threads:
                continue
            dodge = 2 ** (DODGE * (others.index(label) - (len(others) - 1) / 2))
            data.append(f"# {version}, {picture}, {label}: threads, ratio to {report.baseline}, interval low and high, "
                        "plotted threads, ratio where disturbed")
            for count, compared in sorted(by_threads.items()):
                low, high = compared["interval"] or (None, None)
                shown = (compared["ratio"], low, high)
                data.append(f"{count} {' '.join(number(value, 4) for value in shown)} {count * dodge:.4f} "
                            f"{number(compared['ratio'] if compared.get('why') else None, 4)}")
                values += [value for value in shown if number(value, 4) != "?"]
            data += ["", ""]
            if any(compared["interval"] for compared in by_threads.values()):
                plots.append(f"'builds.dat' index {index} using 5:2:3:4 with yerrorbars {style(label)} ps 1 notitle")
            plots.append(f"'builds.dat' index {index} using 5:2 with linespoints {style(label)} title {quoted(label)}")
            if any(compared.get("why") and number(compared["ratio"], 4) != "?" for compared in by_threads.values()):
                plots.append(f"'builds.dat' index {index} using 5:6 {DISTURBED_RING} notitle")
                ringed = True
            index += 1
        body += [*ratio_axis(values), f"set title {quoted(f'{version}, {picture}')}",
                 "plot " + ", ".join(plots + [DISTURBED_RING_ENTRY] * ringed)]
    columns = min(COMPARISON_COLUMNS, len(panels))
    title = (f"Each build and setting against {report.baseline}: the ratio of its times, with the interval "
             "of its verdict")
    return "\n".join(data) + "\n", drawing("builds", (math.ceil(len(panels) / columns), columns),
                                           COMPARISON_SIZE, body, title)


def draw_plots(report, folder, earlier=None):
    """Writes the plots' data and script into folder and has gnuplot draw them. Returns why there are
    no pictures (None when drawn) and whether gnuplot failed, which leaves no picture behind.
    Without gnuplot, the earlier report's pictures are kept where drawn from the same data."""
    if not any(row["median"] > 0 for block in report.compared for row in block["rows"]):
        return "every median is 0.000 s, which the logarithmic time axis can't show", False
    data, script = plot_files(report)
    files = {"sweep.dat": data, "sweep.gp": script}
    pictures = ["sweep.png", "sweep.svg"]
    comparison = comparison_files(report)
    if comparison:
        files["builds.dat"] = comparison[0]
        files["sweep.gp"] += comparison[1]
        pictures += ["builds.png", "builds.svg"]
    if shutil.which("gnuplot") is None:
        if earlier is None or not drawn_from(earlier, files, pictures):
            return "gnuplot is not installed (tools/install-deps installs it)", False
        for name in [*files, *pictures]:
            shutil.copyfile(earlier / name, folder / name)
        return None, False
    for name, text in files.items():
        write_atomically(folder / name, text)
    why_not = None
    try:
        result = children.run(["gnuplot"], input=files["sweep.gp"], cwd=folder, capture_output=True, text=True,
                              errors="replace")
        if result.returncode != 0:
            said = [line.strip() for line in result.stderr.splitlines() if line.strip()]
            why_not = f"gnuplot failed: {said[-1][:200] if said else f'exit status {result.returncode}'}"
    except children.Unstartable as error:
        why_not = f"gnuplot can't be run: {error.why}"
    if why_not:
        for name in pictures:
            (folder / name).unlink(missing_ok=True)
    return why_not, why_not is not None


def drawn_from(folder, files, pictures):
    """Whether the folder holds the pictures and the very files they are drawn from."""
    try:
        return (all((folder / name).read_text() == text for name, text in files.items())
                and all((folder / name).is_file() for name in pictures))
    except (OSError, UnicodeDecodeError):
        return False
