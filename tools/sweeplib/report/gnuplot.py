"""The report's plots: sweep.dat and sweep.gp, and sweep.png and sweep.svg drawn by gnuplot from
them: time (with each median's 95 % interval) and speed-up against threads, one key naming every
line, and below them where each cell's time goes: the cost model's terms stacked beside the measured
median, every cell named.

The picture is laid out in pixels, each part in a place of its own (panels, key, bars and their
labels) sized to what it holds, so that nothing overlaps whatever the number of folders."""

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


class Layout:
    """Where the parts go, in pixels from the top left, and as gnuplot's screen fractions."""

    def __init__(self, key_titles, labels, bars, bars_note=False):
        """key_titles: the key's entries, each label's together; labels: how many labels they are
        of, each of which gets a column of its own when they are few; bars: the bars' labels;
        bars_note: whether the bars' title has a second line."""
        key_entry = FONT_CHAR * max(map(len, key_titles)) + KEY_SAMPLE
        self.width = max(2 * PANEL_WIDTH, len(bars) * BAR_WIDTH + PANEL_LEFT + 2 * EDGE)
        if 1 < labels <= MOST_KEY_COLUMNS:
            self.width = max(self.width, labels * key_entry + 2 * EDGE)
            self.key_rows = math.ceil(len(key_titles) / labels)
        else:
            self.key_rows = math.ceil(len(key_titles) / max(1, (self.width - 2 * EDGE) // key_entry))
        self.panels_bottom = PANEL_TOP + PANEL_HEIGHT + PANEL_BOTTOM
        self.key_top = self.panels_bottom + EDGE // 2
        key_bottom = self.key_top + self.key_rows * KEY_ROW + EDGE
        self.bars_top = key_bottom + PANEL_TOP + (KEY_ROW if bars_note else 0)
        self.bars_bottom = self.bars_top + BARS_HEIGHT
        self.labels_bottom = self.bars_bottom + SMALL_CHAR * max(map(len, bars), default=0) + EDGE
        self.height = self.labels_bottom + EDGE + BARS_KEY if bars else key_bottom

    def x(self, pixels):
        return f"{pixels / self.width:.4f}"

    def y(self, pixels):
        return f"{1 - pixels / self.height:.4f}"

    def margins(self, left, right, top, bottom):
        return (f"set lmargin at screen {self.x(left)}\nset rmargin at screen {self.x(right)}\n"
                f"set tmargin at screen {self.y(top)}\nset bmargin at screen {self.y(bottom)}")

    def panel(self, column):
        """The margins of the top row's panel in column 0 (time) or 1 (speed-up)."""
        half = self.width // 2
        return self.margins(column * half + PANEL_LEFT, (column + 1) * half - EDGE, PANEL_TOP,
                            PANEL_TOP + PANEL_HEIGHT)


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


# The bars of "where the time goes", bottom to top: the model's terms (by model.TERMS' keys) and
# their colours; the measured median stands beside them in its own.
TERM_COLOURS = {"regions_time": "#c04040", "serial": "#e0a030", "work": "#4060c0", "slowest_core": "#40a0a0"}
MEASURED_COLOUR = "#909090"
# Of a cell's slot on the x axis: the stack's and the measured bar's centres, set apart by their
# width, and the gap to the next cell's.
BAR_OFFSET = 0.19
BAR_HALF = 0.19
# A bar's label for a cell whose folder has no serial parts or cores' speeds, when the plot also
# holds cells with them.
TWO_TERMS = " (regions, work)"


def time_shares(report):
    """Per cell the model explains: its bar's label, whether its folder measured the model's parts,
    the model's terms and the measured median as shares (%) of the larger of the median and the
    expected time, so that both bars fit the axis whatever the cell's distance from the model. A
    term the folder did not measure (serial and slowest_core without model-parts) is None. Cells
    of one version and thread count stand side by side, one pair of bars per label."""
    bars = []
    pictures = list(report.picture_names())
    for block in report.compared:
        for row in report.rows(block):
            cell = row["model"]
            if cell and row["median"] > 0:
                whole = max(row["median"], cell["expected"])
                name = (f"V{row['entry']['version']} {row['threads']} "
                        f"{'thread' if row['threads'] == 1 else 'threads'}, {block['series']['name']}, "
                        f"{block['label']}")
                order = (pictures.index(block["series"]["picture"]["sha256"]), row["entry"]["version"],
                         row["threads"], report.labels.index(block["label"]))
                terms = {key: None if cell[key] is None else 100 * cell[key] / whole for key in TERM_COLOURS}
                bars.append((order, {"name": name, "parts": block["parts"] is not None, "terms": terms,
                                     "measured": 100 * row["median"] / whole}))
    bars = [bar for _, bar in sorted(bars, key=lambda bar: bar[0])]
    mixed = len({bar["parts"] for bar in bars}) > 1
    for bar in bars:
        bar["label"] = bar["name"] + (TWO_TERMS if mixed and not bar["parts"] else "")
    return bars


def bars_data(bars):
    """sweep.dat's block of the bars: per cell its slot, each term's bottom and top in the stack
    ('?' for a term the folder did not measure, which gnuplot leaves out) and the measured share."""
    lines = ["# per cell: slot; bottom and top (%) of regions, serial parts, work, slowest core; measured (%); "
             "each of the larger of the measured median and the expected time"]
    for slot, bar in enumerate(bars):
        fields, bottom = [], 0.0
        for share in bar["terms"].values():
            fields += ["?", "?"] if share is None else [f"{bottom:.2f}", f"{bottom + share:.2f}"]
            bottom += share or 0.0
        lines.append(f"\"{bar['label']}\" {slot} {' '.join(fields)} {bar['measured']:.2f}")
    return lines


def bars_title(bars):
    """The bars' title, and the line under it that says which cells have two terms only, or None."""
    title = ("Where the time goes: the model's terms stacked (left) beside the measured median (right), "
             "as shares of the larger")
    if all(bar["parts"] for bar in bars):
        return title, None
    if not any(bar["parts"] for bar in bars):
        return title, ("Serial parts and cores' speeds not measured in this folder: "
                       "the model's regions and work only")
    return title, (f"Cells marked{TWO_TERMS}: serial parts and cores' speeds not measured in their folder, "
                   "the model's regions and work only")


def bars_plot(bars, index):
    """The plot command of the bars: each term a box from its bottom to its top, in the cell's left
    half, the measured median in its right half; a key entry per term that some cell's folder
    measured, even where it takes no time."""
    plots = []
    for number, (key, colour) in enumerate(TERM_COLOURS.items()):
        if all(bar["terms"][key] is None for bar in bars):
            continue
        low, high = 3 + 2 * number, 4 + 2 * number  # the term's columns in bars_data's lines
        plots.append(f"'sweep.dat' index {index} using ($2-{BAR_OFFSET}):((${low}+${high})/2):({BAR_HALF}):"
                     f"((${high}-${low})/2) with boxxyerror fc rgb '{colour}' title {quoted(model.TERMS[key])}")
    plots.append(f"'sweep.dat' index {index} using ($2+{BAR_OFFSET}):($11/2):({BAR_HALF}):($11/2) with boxxyerror "
                 f"fc rgb '{MEASURED_COLOUR}' title 'measured'")
    return "plot " + ", \\\n     ".join(plots)


def plot_files(report, png, svg):
    """The gnuplot data and a script writing the named pictures."""
    lines = plot_lines(report)
    bars = time_shares(report)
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
        time_plots.append(f"{plotted}:2 with linespoints {line['style']} notitle")
        speed_up_plots.append(f"{plotted}:3 with linespoints {line['style']} notitle")
    bars_index = len(lines)
    if bars:
        data += bars_data(bars) + ["", ""]

    # Each label's lines together, so that a column of the key is a label's when it has one.
    key = sorted(((line["title"], f"with linespoints {line['style']}", report.labels.index(line["block"]["label"]))
                  for line in lines), key=lambda entry: entry[2])
    layout = Layout([title for title, _, _ in key], len(report.labels), [bar["label"] for bar in bars],
                    bars_title(bars)[1] is not None)
    tics = ", ".join(map(str, threads))
    body = [
        "set multiplot",
        "set logscale x 2",
        f"set xrange [{threads[0] / 1.3}:{threads[-1] * 1.3}]",
        f"set xtics ({tics})",
        "set xlabel 'threads'",
        "set grid",
        "unset key",
        "set logscale y",
        layout.panel(0),
        f"set yrange {log_range(times)}",
        "set title 'Filter time: median and its 95 % interval'",
        "set ylabel 'seconds'",
        f"plot {', '.join(time_plots)}",
        layout.panel(1),
        f"set yrange {log_range(speed_ups + [threads[-1]], 1.4)}",
        "set title 'Speed-up against one thread (medians)'",
        "set ylabel 'speed-up'",
        # Above the ideal line's start, where no speed-up of a few threads reaches.
        "set key top left Left reverse",
        f"plot x with lines lc rgb '#606060' dt 2 title 'ideal', {', '.join(speed_up_plots)}",
        "unset key",
        # The key: one entry per line, in a place of its own under the panels.
        "unset logscale",
        "unset title",
        "unset grid",
        "unset border",
        "unset tics",
        "unset xlabel",
        "unset ylabel",
        "set xrange [0:1]",
        "set yrange [0:1]",
        layout.margins(0, layout.width, layout.key_top, layout.key_top + layout.key_rows * KEY_ROW),
        f"set key at screen {layout.x(EDGE)},{layout.y(layout.key_top)} left top vertical Left reverse "
        f"maxrows {layout.key_rows} samplen 4 spacing 1.1",
        "plot " + ", ".join(f"NaN {style} title {quoted(title)}" for title, style, _ in key),
    ]
    if bars:
        title, note = bars_title(bars)
        tics = ", ".join(f"{quoted(bar['label'])} {slot}" for slot, bar in enumerate(bars))
        body += [
            "set border",
            "set ytics",
            "set grid ytics",
            layout.margins(PANEL_LEFT, layout.width - EDGE, layout.bars_top, layout.bars_bottom),
            # gnuplot reads \n as a line break only in double quotes.
            f"set title {quoted(title)}" + (f' . "\\n" . {quoted(note)}' if note else ""),
            "set style fill solid 0.8 border -1",
            f"set xrange [-0.6:{len(bars) - 0.4}]",
            "set yrange [0:100]",
            "set ylabel '%'",
            f"set xtics ({tics}) rotate by 90 right font ',8' nomirror",
            f"set key at screen {layout.x(PANEL_LEFT)},{layout.y(layout.labels_bottom)} left top horizontal "
            "maxrows 1 samplen 2",
            bars_plot(bars, bars_index),
        ]
    body = "\n".join(body + ["unset multiplot", ""])
    size = f"size {layout.width},{layout.height}"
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
