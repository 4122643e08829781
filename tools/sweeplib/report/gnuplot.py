"""The report's plots: sweep.dat and sweep.gp, and sweep.png and sweep.svg drawn by gnuplot from
them: time and speed-up against threads, and where the time goes."""

import shutil
import subprocess

from ..record import table_programs, version_name
from ..results import write_atomically


def plot_files(report, png, svg):
    """The gnuplot data and a script writing the named pictures: time and speed-up against
    threads on log scales, and where each cell's measured time goes."""
    data, time_plots, speed_up_plots, bars = [], [], [], []
    threads = sorted({row["threads"] for block in report.compared for row in report.rows(block)})
    index = 0
    line_styles = {}
    pictures = {block["series"]["picture"]["sha256"] for block in report.compared}
    for block in report.compared:
        rows = report.rows(block)
        for entry in table_programs(block["build"]["record"]):
            points = [row for row in rows if row["entry"] is entry]
            if not points:
                continue
            data.append(f"# {block['label']} {block['series']['name']} {entry['name']}")
            for row in points:
                ratio = row["one_thread"] / row["median"] if row["one_thread"] and row["median"] else None
                # A median of 0 has no place on the logarithmic axis: missing, as gnuplot is told.
                median = f"{row['median']:.3f}" if row["median"] > 0 else "?"
                data.append(f"{row['threads']} {median} {f'{ratio:.4f}' if ratio else '?'}")
                if row["model"] and row["median"] > 0:
                    regions = min(row["model"]["regions_time"], row["median"])
                    work = min(row["model"]["work"], row["median"] - regions)
                    owner = f"{block['label']} " if len(report.compared) > len(pictures) else ""
                    bars.append((f"{owner}{block['series']['name']} V{entry['version']} {row['threads']}",
                                 100 * regions / row["median"], 100 * work / row["median"]))
            data += ["", ""]
            dash = line_styles.setdefault((block["label"], block["series"]["name"]), len(line_styles) + 1)
            # Gnuplot's single-quoted strings double a quote.
            title = (f"{version_name(entry)} ({block['label']}, {block['series']['name']})"
                     if len(report.compared) > 1 else version_name(entry)).replace("'", "''")
            style = (f"with linespoints lc {entry['version']} dt {dash} pt {entry['version'] + 4}")
            time_plots.append(f"'sweep.dat' index {index} using 1:2 {style} title '{title}'")
            speed_up_plots.append(f"'sweep.dat' index {index} using 1:3 {style} title '{title}'")
            index += 1
    if bars:
        data.append("# share of the measured median in regions, in work and unexplained, per cell (%)")
        data += [f"\"{name}\" {regions:.2f} {work:.2f} {100 - regions - work:.2f}"
                 for name, regions, work in bars]
        data += ["", ""]
    tics = ", ".join(map(str, threads))
    several = len(report.compared) > 1
    # Several series put their longer key below the panels, which needs the height.
    key = "set key below\nset bmargin 9" if several else "set key top left"
    panels = 3 if bars else 2
    width = 600 * panels + (12 * len(bars) if bars else 0)
    height = 720 if several else 520
    where = f"""\
set title 'Where the time goes (share of the measured median)'
unset logscale
set autoscale x
set xtics autofreq
set style data histograms
set style histogram rowstacked
set style fill solid 0.8 border -1
set boxwidth 0.8
set yrange [0:100]
set ylabel '%'
unset xlabel
set xtics rotate by -90 font ',7'
set key below
plot 'sweep.dat' index {index} using 2:xtic(1) title 'regions' lc rgb '#c04040', \\
     '' index {index} using 3 title 'work' lc rgb '#4060c0', \\
     '' index {index} using 4 title 'not explained' lc rgb '#b0b0b0'
""" if bars else ""
    body = f"""\
set multiplot layout 1,{panels}
set logscale x 2
set xrange [{threads[0] / 1.2}:{threads[-1] * 1.2}]
set xtics ({tics})
set xlabel 'threads'
set grid
{key}
set logscale y
set title 'Filter time (median)'
set ylabel 'seconds'
plot {', '.join(time_plots)}
set title 'Speed-up against one thread'
set ylabel 'speed-up'
plot x with lines lc rgb '#606060' dt 2 title 'ideal', {', '.join(speed_up_plots)}
{where}unset multiplot
"""
    script = ["set datafile missing '?'",
              f"set terminal pngcairo size {width},{height} font ',10'", f"set output '{png}'", body,
              f"set terminal svg size {width},{height} font ',10'", f"set output '{svg}'", body]
    return "\n".join(data) + "\n", "\n".join(script)


def draw_plots(report, folder):
    """Writes sweep.dat and sweep.gp into folder and has gnuplot draw sweep.png and sweep.svg from
    them. Returns why there are no pictures, or None when both were drawn, and whether gnuplot
    failed; a failed drawing leaves neither picture behind."""
    rows = [row for block in report.compared for row in report.rows(block)]
    if not rows:
        return "no cell to plot", False
    if not any(row["median"] > 0 for row in rows):
        return "every median is 0.000 s, which the logarithmic time axis can't show", False
    if shutil.which("gnuplot") is None:
        return "gnuplot is not installed (tools/install-deps installs it)", False
    data, script = plot_files(report, "sweep.png", "sweep.svg")
    write_atomically(folder / "sweep.dat", data)
    write_atomically(folder / "sweep.gp", script)
    why_not = None
    try:
        result = subprocess.run(["gnuplot"], input=script, cwd=folder, capture_output=True, text=True,
                                errors="replace")
        if result.returncode != 0:
            said = [line.strip() for line in result.stderr.splitlines() if line.strip()]
            why_not = f"gnuplot failed: {said[-1][:200] if said else f'exit status {result.returncode}'}"
        elif not all((folder / name).is_file() for name in ("sweep.png", "sweep.svg")):
            why_not = "gnuplot wrote no sweep.png or sweep.svg"
    except OSError as error:
        why_not = f"gnuplot can't be run: {error.strerror or error}"
    if why_not:
        for name in ("sweep.png", "sweep.svg"):
            (folder / name).unlink(missing_ok=True)
    return why_not, why_not is not None
