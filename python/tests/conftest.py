"""Fixtures of the Python package's tests: drawview itself, the example drawings, and
drawings authored here with `drawview make`."""

import json
import os
import pathlib
import subprocess
import sys

import pytest

DRAWVIEW = os.environ.get("DRAWVIEW", "drawview")
EXAMPLES = os.environ.get("DRAWFILTER_EXAMPLES", "")

# Small sources whose items are worked out by hand in the tests, and a few of every kind.
SOURCES = {
    "line": """version 1
extent 0 0 960 480
line from=10,20 to=-30,40 colour=#102030
end
""",
    "texts": """version 1
extent 0 0 2400 1200
font id=1 face="DejaVu Sans" height=-120 weight=700 charset=0
text font=1 height=-120 at=100,300 align=left+baseline string="caf\\xe9 \\"quoted\\""
group kind=20 members=2 shift=100,0 box=0,0,800,800 fill=hollow
ellipse corner1=0,0 corner2=800,400 fill=solid fill-colour=#ff0000
arc corner1=0,0 corner2=800,400 start=800,200 end=0,200
polyline colour=#0000ff pen-width=4
points 0,0 100,100 200,0 300,100
end
""",
}


def drawview(*args, check=True):
    """Runs drawview and returns its completed process (stdout as bytes)."""
    return subprocess.run([DRAWVIEW, *args], capture_output=True, check=check)


def dump_json(path, *args, check=True):
    """drawview dump --json as a list of dicts."""
    out = drawview("dump", "--json", *args, str(path), check=check).stdout.decode()
    return [json.loads(line) for line in out.splitlines()]


@pytest.fixture(scope="session")
def authored(tmp_path_factory):
    """The drawings of SOURCES, made by drawview make (plain and run-length encoded)."""
    folder = tmp_path_factory.mktemp("authored")
    made = {}
    for name, text in SOURCES.items():
        src = folder / (name + ".src")
        src.write_text(text)
        for rle in (False, True):
            out = folder / (name + ("-rle" if rle else "") + ".sgf")
            drawview("make", str(src), "-o", str(out), *(["--rle"] if rle else []))
            made[out.stem] = out
    return made


@pytest.fixture(scope="session")
def drawings(authored):
    """Every drawing the tests compare with drawview: the examples and the authored ones."""
    found = dict(authored)
    for name in sorted(os.listdir(EXAMPLES)):
        if name.endswith(".sgf"):
            found[name[:-4]] = pathlib.Path(EXAMPLES, name)
    assert len(found) >= 9
    return found


PYTHON = "/usr/bin/python3"


def run_convert(*args, env=None):
    """python3 -m drawfilter convert, as a user runs it."""
    full = dict(os.environ, **(env or {}))
    return subprocess.run([PYTHON, "-m", "drawfilter", "convert", "--no-progress", *args],
                          capture_output=True, text=True, env=full, timeout=600)
