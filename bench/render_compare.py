#!/usr/bin/python3
"""render_compare.py: drawview's whole-process PNG render against rsvg-convert on drawview's own
SVG of the same drawing, at the same width, and optionally against resvg (npm
`@resvg/resvg-js`) drawing that SVG in-process and against another drawview build.

The drawings: the examples, and generated ones of N objects, gN (rectangles and ellipses with a
solid fill and a pen, lines, polygons and polylines of 2 to 7 points, and one-font labels, each
at random on a 4800 x 3600 page), from 0.9 KB (g10) to 1.8 MB (g24000), whose later fills
cover many earlier figures; and tN, the same kinds each in a cell of its own, which overlap
nothing (t100 to t10000). Each round runs every side once in turn, pinned to one core; the table gives each side's median CPU seconds (user and
system, of the whole process), the median of the rounds' ratios, and the PNG files' sizes in
KB (drawview's, rsvg-convert's, and the baseline's).

    /usr/bin/python3 bench/render_compare.py BUILD [--rounds N] [--cpu C] [--baseline DRAWVIEW]
                                             [--resvg DIR]

DIR holds node_modules/@resvg/resvg-js (`npm install @resvg/resvg-js` there); the resvg side
is timed inside Node after a warm-up render, as the median of three renders a round.
"""
import argparse
import os
import pathlib
import random
import shutil
import statistics
import subprocess
import sys
import tempfile

RESVG_SCRIPT = r"""
const { Resvg } = require(process.argv[2] + '/node_modules/@resvg/resvg-js');
const svg = require('fs').readFileSync(process.argv[3]);
const width = Number(process.argv[4]);
const run = () => new Resvg(svg, { fitTo: { mode: 'width', value: width } }).render().asPng();
run();
const times = [];
for (let i = 0; i < 3; ++i) {
    const start = process.cpuUsage();
    run();
    const spent = process.cpuUsage(start);
    times.push((spent.user + spent.system) / 1e6);
}
times.sort((a, b) => a - b);
console.log(times[1]);
"""


def generated_source(n):
    """A drawing of n objects at random (seeded by n), as a `drawview make` source."""
    r = random.Random(n)
    lines = ["version 1", "extent 0 0 4800 3600", 'font id=0 face="Sans" height=120']

    def colour():
        return "#%06x" % r.randrange(1 << 24)

    def point():
        return "%d,%d" % (r.randrange(4800), r.randrange(3600))

    for i in range(n):
        kind = r.randrange(6)
        pen = " colour=%s pen-width=%d" % (colour(), r.randrange(30))
        if kind in (0, 1):
            shape = "rectangle" if kind == 0 else "ellipse"
            lines.append("%s corner1=%s corner2=%s fill=solid fill-colour=%s%s" %
                         (shape, point(), point(), colour(), pen))
        elif kind == 2:
            lines.append("line from=%s to=%s%s" % (point(), point(), pen))
        elif kind == 3:
            lines.append("polygon fill=solid fill-colour=%s%s" % (colour(), pen))
            lines.append("points " + " ".join(point() for _ in range(r.randrange(3, 8))))
        elif kind == 4:
            lines.append("polyline fill=hollow" + pen)
            lines.append("points " + " ".join(point() for _ in range(r.randrange(2, 8))))
        else:
            lines.append('text font=0 height=120 at=%s align=left+baseline string="label %d" '
                         "colour=%s" % (point(), i, colour()))
    return "\n".join(lines) + "\nend\n"


def tiled_source(n):
    """The same kinds of object as generated_source, each inside a cell of its own on a grid
    over the page: nothing covers anything else, so no figure is hidden and every figure is
    drawn, as in a chart or a plan where the shapes sit side by side."""
    r = random.Random(n)
    lines = ["version 1", "extent 0 0 4800 3600", 'font id=0 face="Sans" height=60']
    cols = max(1, round((n * 4 / 3) ** 0.5))
    rows = (n + cols - 1) // cols
    cw, ch = 4800 // cols, 3600 // rows

    def colour():
        return "#%06x" % r.randrange(1 << 24)

    for i in range(n):
        x0, y0 = (i % cols) * cw, (i // cols) * ch
        pen_width = r.randrange(min(30, max(1, cw // 8)))

        def point():
            return "%d,%d" % (x0 + pen_width + r.randrange(max(1, cw - 2 * pen_width)),
                              y0 + pen_width + r.randrange(max(1, ch - 2 * pen_width)))

        kind = r.randrange(6)
        pen = " colour=%s pen-width=%d" % (colour(), pen_width)
        if kind in (0, 1):
            shape = "rectangle" if kind == 0 else "ellipse"
            lines.append("%s corner1=%s corner2=%s fill=solid fill-colour=%s%s" %
                         (shape, point(), point(), colour(), pen))
        elif kind == 2:
            lines.append("line from=%s to=%s%s" % (point(), point(), pen))
        elif kind == 3:
            lines.append("polygon fill=solid fill-colour=%s%s" % (colour(), pen))
            lines.append("points " + " ".join(point() for _ in range(r.randrange(3, 8))))
        elif kind == 4:
            lines.append("polyline fill=hollow" + pen)
            lines.append("points " + " ".join(point() for _ in range(r.randrange(2, 8))))
        else:
            lines.append('text font=0 height=%d at=%d,%d align=left+top string="%d" colour=%s' %
                         (max(8, ch // 2), x0, y0, i, colour()))
    return "\n".join(lines) + "\nend\n"


def cpu_seconds(cpu, command):
    pin = ["taskset", "-c", str(cpu)] if shutil.which("taskset") else []
    process = subprocess.Popen(pin + command, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    if status != 0:
        sys.exit("failed: " + " ".join(command))
    return usage.ru_utime + usage.ru_stime


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--cpu", type=int, default=2)
    parser.add_argument("--width", type=int, default=960)
    parser.add_argument("--baseline", help="another drawview, timed as a third side")
    parser.add_argument("--resvg", help="a directory with node_modules/@resvg/resvg-js")
    args = parser.parse_args()
    build = pathlib.Path(args.build).resolve()
    drawview = str(build / "tools/drawview/drawview")
    scratch = pathlib.Path(tempfile.mkdtemp(prefix="render-compare-"))
    drawings = sorted((build / "examples").glob("*.sgf"))
    for n in (10, 100, 1000, 10000, 24000):
        source = scratch / ("g%d.src" % n)
        source.write_text(generated_source(n))
        drawings.append(scratch / ("g%d.sgf" % n))
        subprocess.run([drawview, "make", str(source), "-o", str(drawings[-1])], check=True)
    for n in (100, 1000, 10000):
        source = scratch / ("t%d.src" % n)
        source.write_text(tiled_source(n))
        drawings.append(scratch / ("t%d.sgf" % n))
        subprocess.run([drawview, "make", str(source), "-o", str(drawings[-1])], check=True)
    resvg_script = scratch / "resvg.js"
    resvg_script.write_text(RESVG_SCRIPT)
    pin = ["taskset", "-c", str(args.cpu)] if shutil.which("taskset") else []

    sides = ["drawview", "rsvg-convert"] + (["baseline"] if args.baseline else []) + \
        (["resvg"] if args.resvg else [])
    print("| drawing | KB | " + " | ".join(sides) + " | drawview / rsvg-convert" +
          (" | baseline / rsvg-convert" if args.baseline else "") +
          (" | drawview / resvg" if args.resvg else "") + " | PNG KB: drawview | rsvg-convert" +
          (" | baseline" if args.baseline else "") + " |")
    print("|---" * (len(sides) + 5 + 2 * bool(args.baseline) + bool(args.resvg)) + "|")
    for drawing in drawings:
        svg = scratch / "page.svg"
        subprocess.run([drawview, "render", str(drawing), "-o", str(svg), "--width",
                        str(args.width)], check=True)
        times = {side: [] for side in sides}
        for _ in range(args.rounds):
            times["drawview"].append(cpu_seconds(args.cpu, [
                drawview, "render", str(drawing), "-o", str(scratch / "a.png"), "--width",
                str(args.width)]))
            times["rsvg-convert"].append(cpu_seconds(args.cpu, [
                "rsvg-convert", "-w", str(args.width), "-o", str(scratch / "b.png"), str(svg)]))
            if args.baseline:
                times["baseline"].append(cpu_seconds(args.cpu, [
                    args.baseline, "render", str(drawing), "-o", str(scratch / "c.png"),
                    "--width", str(args.width)]))
            if args.resvg:
                out = subprocess.run(pin + ["node", str(resvg_script), args.resvg, str(svg),
                                            str(args.width)],
                                     check=True, capture_output=True, text=True)
                times["resvg"].append(float(out.stdout))

        def ratio(a, b):
            return statistics.median(x / y for x, y in zip(times[a], times[b]))

        cells = ["%.3f" % statistics.median(times[side]) for side in sides]
        cells.append("%.2f" % ratio("drawview", "rsvg-convert"))
        if args.baseline:
            cells.append("%.2f" % ratio("baseline", "rsvg-convert"))
        if args.resvg:
            cells.append("%.2f" % ratio("drawview", "resvg"))
        for png in ["a.png", "b.png"] + (["c.png"] if args.baseline else []):
            cells.append("%.1f" % ((scratch / png).stat().st_size / 1000))
        print("| %s | %.1f | %s |" % (drawing.stem, drawing.stat().st_size / 1000,
                                      " | ".join(cells)), flush=True)
    shutil.rmtree(scratch)


if __name__ == "__main__":
    main()
