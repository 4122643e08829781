"""The report's plots: sweep.dat and sweep.gp, and sweep.png and sweep.svg drawn by gnuplot from
them: time and speed-up against threads, and where the time goes."""

import os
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
                data.append(f"{row['threads']} {row['median']:.3f} {f'{ratio:.4f}' if ratio else '?'}")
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


def draw_plots(report, output):
    """Draws sweep.png and sweep.svg; says why not and returns False when it can't. A failed
    drawing leaves neither picture behind."""
    if shutil.which("gnuplot") is None:
        print("No plots: gnuplot is not installed (tools/install-deps installs it).")
        return False
    if not any(report.rows(block) for block in report.compared):
        return False
    data, script = plot_files(report, "sweep.png", "sweep.svg")
    write_atomically(output / "sweep.dat", data)
    write_atomically(output / "sweep.gp", script)
    drawn = {name: f".{name}.drawing-{os.getpid()}" for name in ("sweep.png", "sweep.svg")}
    _, drawing_script = plot_files(report, drawn["sweep.png"], drawn["sweep.svg"])
    try:
        result = subprocess.run(["gnuplot"], input=drawing_script, cwd=output, capture_output=True,
                                text=True)
        if result.returncode == 0:
            for name, temporary in drawn.items():
                os.replace(output / temporary, output / name)
            return True
        print(f"No plots: gnuplot failed: {result.stderr.strip()}")
        return False
    except OSError as error:
        print(f"No plots: {error.strerror or error}")
        return False
    finally:
        for temporary in drawn.values():
            (output / temporary).unlink(missing_ok=True)
