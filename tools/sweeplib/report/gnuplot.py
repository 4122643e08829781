"""The report's plots: sweep.dat and sweep.gp, and sweep.png and sweep.svg drawn by gnuplot from
them: time (with each median's 95 % interval) and speed-up against threads, and under them, for each
picture, where each cell's time goes: the parts its instrumented runs measured, stacked in seconds,
beside the cost model's expected time. gnuplot lays out the panels, each key outside its panel."""

import hashlib
import math
import shutil
import subprocess

from .. import model
from ..record import table_programs, version_name
from ..results import write_atomically

# Pixels of the picture's parts at the fonts below (10 points, 8 for the bars' labels); a
# character's width is an upper bound of the font's.
FONT_CHAR = 7
SMALL_CHAR = 6
KEY_ROW = 19
KEY_SAMPLE = 80  # the line sample and the gaps around a key entry's text
PANEL_WIDTH = 720
PANEL_HEIGHT = 420
PANEL_LEFT = 80  # the y axis' label and tics
PANEL_TOP = 40  # the title
PANEL_BOTTOM = 55  # the x axis' tics and label
BAR_WIDTH = 24  # one cell's pair of bars and the gap to the next, wider than a label's line
BARS_HEIGHT = 300
BARS_KEY = 40
EDGE = 20
# Up to this many labels the key gives each a column.
MOST_KEY_COLUMNS = 5
# Lines of one label (folder and build) share a point shape, those of one series a dash; a
# version has its colour. Filled shapes: square, circle, triangle, diamond, pentagon.
SHAPES = (5, 7, 9, 13, 15)
# Several labels' points at one thread count are set apart by this much (in powers of two), so
# that their error bars don't cover each other.
DODGE = 0.05


def quoted(text):
    """A gnuplot single-quoted string, which doubles a quote."""
    return "'" + text.replace("'", "''") + "'"


def number(value, digits):
    return f"{value:.{digits}f}" if value is not None and value > 0 else "?"


def log_range(values, room=1.6):
    """A logarithmic axis' range that holds values with room to spare at both ends, so that no point
    sits on an edge."""
    return f"[{min(values) / room:.6g}:{max(values) * room:.6g}]"


def plot_lines(report):
    """Per compared block and version: its key title, style and points."""
    lines = []
    labels = report.labels
    series_names = list(dict.fromkeys(block["series"]["name"] for block in report.compared))
    for block in report.compared:
        rows = report.rows(block)
        label_number = labels.index(block["label"])
        for entry in table_programs(block["build"]["record"]):
            points = [row for row in rows if row["entry"] is entry]
            if not points:
                continue
            series = block["series"]["name"]
            style = (f"lc {entry['version']} dt {series_names.index(series) + 1} "
                     f"pt {SHAPES[label_number % len(SHAPES)]}")
            lines.append({"block": block, "entry": entry, "points": points, "style": style,
                          "title": f"{version_name(entry)}, {series}, {block['label']}",
                          "dodge": 2 ** (DODGE * (label_number - (len(labels) - 1) / 2))})
    return lines


# Where each cell's time goes: the parts its instrumented runs measured, stacked bottom to top in
# these colours, and beside them the model's expected time, an empty box; a cell whose folder measured
# no parts gets its timed median in grey instead.
PART_COLOURS = {"serial": "#e0a030", "regions": "#c04040", "lock": "#8040b0", "imbalance": "#40a0a0",
                "work": "#4060c0"}
TIMED_COLOUR = "#909090"
# Of a cell's slot on the x axis: the stack's and the expected box's centres, and their half-width.
BAR_OFFSET = 0.18
BAR_HALF = 0.17
# The picture: a row of the time and speed-up panels, then the bars of each picture two to a row,
# each panel about this large; gnuplot lays them out, each key outside its panel.
PANEL_WIDTH = 800
PANEL_HEIGHT = 560


def part_bars(report):
    """Per compared picture (by its name in the report): its cells in the order of version, thread
    count and label, each with its measured parts in seconds (None where its folder's runs measured
    none), its timed median, and beyond one thread the model's expected time (at one thread the
    model is the timed median)."""
    names = report.picture_names()
    panels = {name: [] for name in names.values()}
    for block in report.compared:
        for row in report.rows(block):
            if row["median"] <= 0 and not row["measured"]:
                continue
            label = f"V{row['entry']['version']} {row['threads']}" + (
                f" {block['label']}" if len(report.labels) > 1 else "")
            cell = row["model"]
            panels[names[block["series"]["picture"]["sha256"]]].append({
                "order": (row["entry"]["version"], row["threads"], report.labels.index(block["label"])),
                "label": label, "parts": row["measured"]["parts"] if row["measured"] else None,
                "median": row["median"],
                "expected": cell["expected"] if cell and row["threads"] > 1 and cell["expected"] > 0 else None})
    return {name: sorted(bars, key=lambda bar: bar["order"]) for name, bars in panels.items() if bars}


def seconds_words(seconds):
    """A bar's time above it: three significant digits, in ms below a second."""
    return f"{seconds:.3g} s" if seconds >= 1 else f"{1e3 * seconds:.3g} ms"


def bar_height(bar):
    """The stack's height: its parts' sum, or without parts its timed median."""
    return sum(bar["parts"].values()) if bar["parts"] is not None else bar["median"]


def bars_data(bars):
    """sweep.dat's block of one picture's bars: per cell its slot, the top of each part in the stack
    ('?' for a folder without parts), the timed median where there are none ('?' otherwise), the
    model's expected time ('?' at one thread), the stack's height and its words."""
    lines = ["# per cell: slot; top (s) of " + ", ".join(PART_COLOURS) + "; timed median (s) without parts; "
             "expected (s); height (s); its words"]
    for slot, bar in enumerate(bars):
        tops, top = [], 0.0
        for part in PART_COLOURS:
            if bar["parts"] is None:
                tops.append("?")
            else:
                top += bar["parts"][part]
                tops.append(f"{top:.9f}")
        timed = "?" if bar["parts"] is not None else f"{bar['median']:.9f}"
        expected = "?" if bar["expected"] is None else f"{bar['expected']:.9f}"
        lines.append(f"{slot} {' '.join(tops)} {timed} {expected} {bar_height(bar):.9f} "
                     f"\"{seconds_words(bar_height(bar))}\"")
    return lines


def bars_plot(bars, index):
    """The plot command of one picture's bars: each part a box from the one below to its top, the
    timed median of a cell without parts, the expected box, and each stack's time above it."""
    source = f"'sweep.dat' index {index} using"
    plots = []
    if any(bar["parts"] for bar in bars):
        for number, (part, colour) in enumerate(PART_COLOURS.items()):
            low = f"${1 + number}" if number else "0"
            high = f"${2 + number}"
            plots.append(f"{source} ($1-{BAR_OFFSET}):(({low}+{high})/2):({BAR_HALF}):(({high}-{low})/2) "
                         f"with boxxyerror fc rgb '{colour}' fs solid 0.85 border -1 "
                         f"title {quoted(model.PART_NAMES[part])}")
    if any(bar["parts"] is None for bar in bars):
        plots.append(f"{source} ($1-{BAR_OFFSET}):($7/2):({BAR_HALF}):($7/2) with boxxyerror fc rgb "
                     f"'{TIMED_COLOUR}' fs solid 0.85 border -1 title 'timed, no parts measured'")
    if any(bar["expected"] for bar in bars):
        plots.append(f"{source} ($1+{BAR_OFFSET}):($8/2):({BAR_HALF}):($8/2) with boxxyerror lc rgb 'black' "
                     "lw 1.5 fs empty title 'the model''s expected time (none at one thread, where it is the time)'")
    plots.append(f"{source} ($1-{BAR_OFFSET}):9:10 with labels rotate by 90 left offset 0,0.4 font ',7' notitle")
    return "plot " + ", \\\n     ".join(plots)


def plot_files(report, png, svg):
    """The gnuplot data and a script writing the named pictures."""
    lines = plot_lines(report)
    panels = part_bars(report)
    data, time_plots, speed_up_plots = [], [], []
    threads = sorted({row["threads"] for line in lines for row in line["points"]})
    times, speed_ups = [], []
    for index, line in enumerate(lines):
        block, entry = line["block"], line["entry"]
        data.append(f"# {block['label']} {block['series']['name']} {entry['name']}: threads, median, "
                    "speed-up, 95 % interval low and high, plotted threads")
        for row in line["points"]:
            ratio = row["one_thread"] / row["median"] if row["one_thread"] and row["median"] else None
            low, high = row["interval"] or (None, None)
            # A time of 0 has no place on the logarithmic axis: missing, as gnuplot is told.
            data.append(f"{row['threads']} {number(row['median'], 4)} {number(ratio, 4)} {number(low, 3)} "
                        f"{number(high, 3)} {row['threads'] * line['dodge']:.4f}")
            times += [value for value in (row["median"], low, high) if value]
            speed_ups += [ratio] if ratio else []
        data += ["", ""]
        plotted = f"'sweep.dat' index {index} using 6"
        # The error bars first, so that the points are drawn over them.
        if any(row["interval"] for row in line["points"]):
            time_plots.append(f"{plotted}:2:4:5 with yerrorbars {line['style']} ps 0 notitle")
        time_plots.append(f"{plotted}:2 with linespoints {line['style']} title {quoted(line['title'])}")
        speed_up_plots.append(f"{plotted}:3 with linespoints {line['style']} notitle")

    rows = 1 + math.ceil(len(panels) / 2)
    body = [
        f"set multiplot layout {rows},2",
        "set logscale x 2",
        f"set xrange [{threads[0] / 1.3}:{threads[-1] * 1.3}]",
        f"set xtics ({', '.join(map(str, threads))})",
        "set xlabel 'threads'",
        "set grid",
        "set logscale y",
        f"set yrange {log_range(times)}",
        "set title 'Filter time: median and its 95 % interval'",
        "set ylabel 'seconds'",
        # The key of every line, each label's in a column of its own, outside under the panel.
        f"set key outside below center vertical maxcols {min(3, len(report.labels))} Left reverse samplen 4",
        f"plot {', '.join(time_plots)}",
        f"set yrange {log_range(speed_ups + [threads[-1]], 1.4)}",
        "set title 'Speed-up against one thread (medians)'",
        "set ylabel 'speed-up'",
        # Above the ideal line's start, where no speed-up of a few threads reaches.
        "set key inside top left Left reverse",
        f"plot x with lines lc rgb '#606060' dt 2 title 'ideal', {', '.join(speed_up_plots)}",
        "unset logscale",
        "set grid noxtics ytics",
        "unset xlabel",
        "set ylabel 'seconds'",
        "set key outside below center horizontal maxrows 2 samplen 2",
    ]
    for number_of, (picture, bars) in enumerate(panels.items()):
        data += bars_data(bars) + ["", ""]
        highest = max(max(bar_height(bar), bar["expected"] or 0.0) for bar in bars)
        tics = ", ".join(f"{quoted(bar['label'])} {slot}" for slot, bar in enumerate(bars))
        title = f"Where the time goes, {picture} picture: measured parts (left), the model's expected time (right)"
        body += [
            f"set title {quoted(title)}",
            f"set xrange [-0.6:{len(bars) - 0.4}]",
            # Room above the highest bar for its time.
            f"set yrange [0:{1.3 * highest:.6g}]",
            f"set xtics ({tics}) "
            "rotate by 90 right font ',8' nomirror",
            bars_plot(bars, len(lines) + number_of),
        ]
    body = "\n".join(body + ["unset multiplot", ""])
    size = f"size {2 * PANEL_WIDTH},{rows * PANEL_HEIGHT}"
    # noenhanced: labels are shown as written, a setting's underscores not read as subscripts.
    script = ["set datafile missing '?'",
              f"set terminal pngcairo {size} font ',10' noenhanced", f"set output '{png}'", body,
              f"set terminal svg {size} font ',10' noenhanced", f"set output '{svg}'", body]
    return "\n".join(data) + "\n", "\n".join(script)


# The comparison of builds and settings: a small panel per version and picture, in up to this many
# columns, each at least this large; gnuplot lays them out and places each panel's key under it.
COMPARISON_COLUMNS = 3
COMPARISON_WIDTH = 470
COMPARISON_HEIGHT = 360
# A build's or setting's colour, by its label, the same in every figure and every run; none of them
# is one of the versions' colours in sweep.png (gnuplot's first colours).
BUILD_COLOURS = ("#c0392b", "#1f4e9c", "#8c564b", "#b8860b", "#e377c2", "#2f4f4f", "#ff1493", "#808000",
                 "#000000", "#bc8f8f")


def label_colours(labels):
    """Each label's colour: the one its name's checksum picks, or, where an earlier label of the
    figure has it, the next free one."""
    colours = {}
    for label in labels:
        first = int(hashlib.sha256(label.encode()).hexdigest(), 16) % len(BUILD_COLOURS)
        taken = set(colours.values())
        colours[label] = next((BUILD_COLOURS[(first + step) % len(BUILD_COLOURS)] for step in range(len(BUILD_COLOURS))
                               if BUILD_COLOURS[(first + step) % len(BUILD_COLOURS)] not in taken),
                              BUILD_COLOURS[first])
    return colours


def log_tics(values, room=1.6):
    """Tics at 1, 2 and 5 times the powers of ten within log_range's range of values, so that a panel
    spanning less than a decade has some."""
    low, high = min(values) / room, max(values) * room
    return [mantissa * 10.0 ** exponent for exponent in range(math.floor(math.log10(low)), math.ceil(math.log10(high)) + 1)
            for mantissa in (1, 2, 5) if low <= mantissa * 10.0 ** exponent <= high]


def ratio_tics(values, room=1.1):
    """Tics of a ratio axis of values with room to spare: steps of a few per cent about 1, and 1, 2
    and 5 times the powers of ten across more than a factor of three."""
    low, high = min(values) / room, max(values) * room
    if high / low <= 3:
        for step in (0.01, 0.02, 0.05, 0.1, 0.2, 0.5):
            shown = [round(1 + k * step, 6) for k in range(-100, 101) if low <= 1 + k * step <= high]
            if len(shown) <= 9:
                return shown
    return log_tics(values, room)


def comparison_panels(report):
    """Per picture and version, one line per label set against the baseline: per thread count, its
    ratio with its interval and verdict."""
    compared, _ = report.comparisons()
    order = list(report.picture_names().values())
    versions = {}
    for block in report.compared:
        for entry in table_programs(block["build"]["record"]):
            versions[version_name(entry)] = entry["version"]
    panels = {}
    for label, by_key in compared.items():
        for (picture, version), by_threads in by_key.items():
            panels.setdefault((picture, versions.get(version, 0), version), {})[label] = by_threads
    return {key: panels[key] for key in sorted(panels, key=lambda key: (order.index(key[0]), key[1]))}


def finite(value):
    return value is not None and 0 < value < math.inf


def comparison_files(report, png, svg):
    """The data and the script of the comparison of builds and settings, drawn into png and svg: a
    panel per version and picture, each build's or setting's ratio of times to the baseline's at
    each thread count with the verdict's interval, a line at 1 for the baseline; each label in its
    own colour (label_colours) and, as in sweep.png, point shape. None with fewer than two labels."""
    labels = report.labels
    panels = comparison_panels(report)
    if len(labels) < 2 or not panels:
        return None
    others = [label for label in labels if label != report.baseline]
    colours = label_colours(labels)
    columns = min(COMPARISON_COLUMNS, len(panels))
    panel_rows = math.ceil(len(panels) / columns)
    # Each panel is wide enough for its key's longest entry, and tall enough for its key's rows.
    entry = FONT_CHAR * max(map(len, others + [f"{report.baseline} (baseline)"])) + KEY_SAMPLE
    panel_width = max(COMPARISON_WIDTH, entry + EDGE)
    key_rows = math.ceil((len(others) + 1) / max(1, panel_width // entry))
    panel_height = COMPARISON_HEIGHT + KEY_ROW * key_rows
    threads = sorted({count for by_label in panels.values() for by_threads in by_label.values() for count in by_threads})

    def style(label):
        return f"lc rgb '{colours[label]}' pt {SHAPES[labels.index(label) % len(SHAPES)]}"

    title = (f"Each build and setting against {report.baseline}: the ratio of its times, with the interval "
             "of its verdict")
    data, body = [], ["reset", "set datafile missing '?'",
                      f"set multiplot layout {panel_rows},{columns} title {quoted(title)}",
                      "set logscale x 2", f"set xrange [{threads[0] / 1.3}:{threads[-1] * 1.3}]",
                      f"set xtics ({', '.join(map(str, threads))})", "set xlabel 'threads'",
                      f"set ylabel {quoted(f'time / {report.baseline}')}", "set grid", "set logscale y",
                      "set key outside below center horizontal Left reverse samplen 3"]
    index = 0
    for (picture, _, version), by_label in panels.items():
        plots = [f"1 with lines lc rgb '#606060' dt 2 lw 2 title {quoted(f'{report.baseline} (baseline)')}"]
        values = [1.0]
        for label in others:
            by_threads = by_label.get(label)
            if not by_threads:
                continue
            dodge = 2 ** (DODGE * (others.index(label) - (len(others) - 1) / 2))
            data.append(f"# {version}, {picture}, {label}: threads, ratio to {report.baseline}, interval low and high, "
                        "plotted threads")
            for count, compared in sorted(by_threads.items()):
                low, high = compared["interval"] or (None, None)
                data.append(f"{count} {number(compared['ratio'], 4) if finite(compared['ratio']) else '?'} "
                            f"{number(low, 4) if finite(low) else '?'} {number(high, 4) if finite(high) else '?'} "
                            f"{count * dodge:.4f}")
                values += [value for value in (compared["ratio"], low, high) if finite(value)]
            data += ["", ""]
            if any(compared["interval"] for compared in by_threads.values()):
                plots.append(f"'builds.dat' index {index} using 5:2:3:4 with yerrorbars {style(label)} ps 1 notitle")
            plots.append(f"'builds.dat' index {index} using 5:2 with linespoints {style(label)} title {quoted(label)}")
            index += 1
        body += [f"set yrange [{min(values) / 1.1:.6g}:{max(values) * 1.1:.6g}]",  # ratio_tics' room
                 f"set ytics ({', '.join(f'{tic:g}' for tic in ratio_tics(values))})",
                 f"set title {quoted(f'{version}, {picture}')}",
                 "plot " + ", ".join(plots)]
    body += ["unset multiplot", ""]
    size = f"size {columns * panel_width},{panel_rows * panel_height + 2 * KEY_ROW}"
    body = "\n".join(body)
    script = [f"set terminal pngcairo {size} font ',10' noenhanced", f"set output '{png}'", body,
              f"set terminal svg {size} font ',10' noenhanced", f"set output '{svg}'", body]
    return "\n".join(data) + "\n", "\n".join(script)


def draw_plots(report, folder, earlier=None):
    """Writes sweep.dat and sweep.gp into folder and has gnuplot draw sweep.png and sweep.svg from
    them. Returns why there are no pictures, or None when both were drawn, and whether gnuplot
    failed; a failed drawing leaves neither picture behind. Without gnuplot, the pictures of the
    earlier report in `earlier` are kept where they were drawn from the same data."""
    rows = [row for block in report.compared for row in report.rows(block)]
    if not rows:
        return "no cell to plot", False
    if not any(row["median"] > 0 for row in rows):
        return "every median is 0.000 s, which the logarithmic time axis can't show", False
    data, script = plot_files(report, "sweep.png", "sweep.svg")
    files = {"sweep.dat": data, "sweep.gp": script}
    pictures = ["sweep.png", "sweep.svg"]
    comparison = comparison_files(report, "builds.png", "builds.svg")
    if comparison:
        files["builds.dat"] = comparison[0]
        files["sweep.gp"] += "\n" + comparison[1]
        pictures += ["builds.png", "builds.svg"]
    if shutil.which("gnuplot") is None:
        if earlier is None or not drawn_from(earlier, files, pictures):
            return "gnuplot is not installed (tools/install-deps installs it)", False
        for name in [*files, *pictures]:
            shutil.copyfile(earlier / name, folder / name)
        return None, False
    for name, text in files.items():
        write_atomically(folder / name, text)
    script = files["sweep.gp"]
    why_not = None
    try:
        result = subprocess.run(["gnuplot"], input=script, cwd=folder, capture_output=True, text=True,
                                errors="replace")
        if result.returncode != 0:
            said = [line.strip() for line in result.stderr.splitlines() if line.strip()]
            why_not = f"gnuplot failed: {said[-1][:200] if said else f'exit status {result.returncode}'}"
        elif not all((folder / name).is_file() for name in pictures):
            why_not = f"gnuplot wrote no {' or '.join(name for name in pictures if not (folder / name).is_file())}"
    except OSError as error:
        why_not = f"gnuplot can't be run: {error.strerror or error}"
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
