#!/usr/bin/python3
"""web_bench.py: drawview's renderer in WebAssembly (drawview-web under Node) against the same
renderer native (the Python package's module, in process), on the same drawings and fonts.

The drawings: the examples, and generated ones of four kinds, each stored plain and in the
dense run-length form other encoders write: many small shapes (rectangles, ellipses, lines,
hatched and outlined), long polygons, text strings in several faces, and deep groups. Each
render is timed after a warm-up render of the same drawing, the two sides' renders taking
turns; the table gives each side's median and the ratio.

    /usr/bin/python3 bench/web_bench.py NATIVE_BUILD WEB_BUILD [--rounds N] [--format png|svg]
"""
import argparse
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time


def generated_sources():
    """The generated drawings as `drawview make` sources: name, text."""
    head = ["version 1", "background #ffffff", "extent 0 0 9600 7200", "object-version 5"]
    fills = ["solid", "cross", "hollow", "backward-diagonal"]
    shapes = list(head)
    for i in range(1500):
        x, y = (i * 97) % 9000, (i * 61) % 6600
        kind = ("rectangle", "ellipse", "rounded-rectangle")[i % 3]
        extra = " limit=40" if kind == "rounded-rectangle" else ""
        shapes.append(f"{kind} corner1={x},{y} corner2={x + 300},{y + 200}{extra} "
                      f"fill={fills[i % 4]} fill-colour=#{(i * 40503) % 0xFFFFFF:06x} "
                      f"colour=#000000 pen-width={i % 9}")
        if i % 5 == 0:
            shapes.append(f"line from={x},{y} to={9600 - x},{7200 - y}")
    polygons = list(head)
    for i in range(60):
        points = " ".join(f"{(j * 53 + i * 31) % 9600},{(j * j * 7 + i * 11) % 7200}"
                          for j in range(200))
        polygons.append(f"polygon fill={fills[i % 4]} fill-colour=#3060a0 colour=#000000 "
                        f"pen-width=4")
        polygons.append("points " + points)
    faces = ["Arial", "Times New Roman", "Courier New", "Helvetica"]
    text = list(head)
    for n, face in enumerate(faces, start=1):
        text.append(f'font id={n} face="{face}" height=160 weight={400 + (n % 2) * 300}')
    for i in range(400):
        text.append(f'text font={1 + i % 4} height={120 + (i % 5) * 40} '
                    f'at={(i * 173) % 8000},{(i * 211) % 7000} align=left+top '
                    f'string="Line {i} of the text drawing"')
    groups = list(head)
    for i in range(40):
        for depth in range(8):
            groups.append(f"group kind=20 members=1 shift={depth * 10},{depth * 10} "
                          f"box=0,0,9600,7200 fill=hollow")
        groups.append(f"ellipse corner1={i * 200},{i * 150} corner2={i * 200 + 900},{i * 150 + 700} "
                      "fill=solid fill-colour=#a03020 colour=#000000 pen-width=6")
    return [("shapes", shapes), ("polygons", polygons), ("text", text), ("groups", groups)]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("native_build")
    parser.add_argument("web_build")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--format", default="png", choices=["png", "svg"])
    parser.add_argument("--width", type=int, default=800)
    args = parser.parse_args()
    native_build = pathlib.Path(args.native_build).resolve()
    web_build = pathlib.Path(args.web_build).resolve()
    os.environ["FONTCONFIG_FILE"] = str(web_build / "web/fontroot/fonts.conf")
    os.environ.setdefault("DRAWFILTER_LIBRARY", str(native_build / "libdrawfilter.so.1"))
    sys.path.insert(0, str(native_build / "python"))
    from drawfilter import _api

    drawview = native_build / "tools/drawview/drawview"
    scratch = pathlib.Path(tempfile.mkdtemp(prefix="web-bench-"))
    drawings = sorted((native_build / "examples").glob("*.sgf"))
    for name, lines in generated_sources():
        source = scratch / (name + ".src")
        source.write_text("\n".join(lines) + "\nend\n")
        for form, flags in (("plain", []), ("dense", ["--rle-dense"])):
            out = scratch / f"{name}-{form}.sgf"
            subprocess.run([str(drawview), "make", str(source), "-o", str(out), *flags],
                           check=True, capture_output=True)
            drawings.append(out)

    # One Node process renders beside this one, a drawing at a time, so that the two sides'
    # renders of a drawing come back to back and share the machine's load of the moment.
    node = subprocess.Popen(
        ["node", str(pathlib.Path(__file__).with_name("web_bench.js")), str(web_build),
         args.format, str(args.width)], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

    def wasm_render(drawing):
        node.stdin.write(str(drawing) + "\n")
        node.stdin.flush()
        return float(node.stdout.readline())

    native, wasm = {}, {}
    for drawing in drawings:
        data = drawing.read_bytes()
        render = lambda: _api.render_outcome(data, args.format, width=args.width)
        render()  # the warm-up: fonts resolved and caches filled on both sides
        wasm_render(drawing)
        native[drawing], wasm[drawing] = [], []
        for _ in range(args.rounds):
            start = time.perf_counter()
            render()
            native[drawing].append((time.perf_counter() - start) * 1e3)
            wasm[drawing].append(wasm_render(drawing))
    node.stdin.close()
    node.wait()

    print(f"{args.format} at width {args.width}, median of {args.rounds} renders after a warm-up")
    print(f"{'drawing':<22} {'KB':>7} {'native ms':>10} {'wasm ms':>9} {'wasm/native':>12}")
    ratios = []
    for drawing in drawings:
        n = statistics.median(native[drawing])
        w = statistics.median(wasm[drawing])
        ratios.append(w / n)
        print(f"{drawing.stem:<22} {drawing.stat().st_size / 1024:>7.1f} {n:>10.2f} {w:>9.2f} "
              f"{w / n:>11.2f}x")
    print(f"{'geometric mean':<22} {'':>7} {'':>10} {'':>9} "
          f"{statistics.geometric_mean(ratios):>11.2f}x")


if __name__ == "__main__":
    main()
