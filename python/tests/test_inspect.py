"""check(), info() and text() against drawview's, damaged drawings through open(), and the
converter's damaged lines and --check."""

import json
import pathlib
import warnings

import pytest

import drawfilter
from conftest import drawview, run_convert

CUT = ("truncated: the drawing ends at byte 700, inside record 16 (type 7), before its end "
       "record")


@pytest.fixture(scope="module")
def cut(drawings, tmp_path_factory):
    path = tmp_path_factory.mktemp("cut") / "cut.sgf"
    path.write_bytes(pathlib.Path(drawings["house"]).read_bytes()[:700])
    return path


def test_check_info_and_text_are_drawviews(drawings, cut):
    for name, path in list(drawings.items()) + [("cut", cut)]:
        verdict = drawfilter.check(path)
        whole = name != "cut"
        assert verdict.whole == whole, (name, verdict)
        run = drawview("info", "--json", str(path), check=False)
        assert run.returncode == (0 if whole else 1)
        assert drawfilter.info(str(path)) == json.loads(run.stdout), name
        run = drawview("text", "--json", str(path), check=False)
        assert drawfilter.text(path) == [json.loads(line) for line in run.stdout.splitlines()]
    assert drawfilter.check(cut) == ("damaged", CUT)
    assert drawfilter.check(pathlib.Path(cut).read_bytes()) == ("damaged", CUT)
    assert drawfilter.check(b"no drawing").verdict == "not-a-drawing"
    assert drawfilter.check("/nonexistent.sgf").verdict == "failed"
    with pytest.raises(drawfilter.InputError):
        drawfilter.text(b"no drawing")
    strings = drawfilter.text(drawings["text"])
    assert strings[0]["text"] == "Café, naïve, “quoted” — 5 €"
    assert [s["block"] for s in strings[:5]] == [0, 0, 0, 1, 1]


def test_a_damaged_drawing_reads_its_items_then_warns(cut):
    with drawfilter.open(cut) as drawing, warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        items = drawing.items()
    assert items and [str(w.message) for w in caught] == ["%s: %s" % (cut, CUT)]
    assert all(issubclass(w.category, drawfilter.DamagedDrawingWarning) for w in caught)
    # The same items as drawview's dump, which closes with its damaged line.
    lines = drawview("dump", "--json", str(cut), check=False).stdout.splitlines()
    assert json.loads(lines[-1]) == {"call": "damaged", "reason": CUT}
    assert len([l for l in lines if b'"code"' in l]) == len(items)
    with drawfilter.open(cut, strict=True) as drawing:
        with pytest.raises(drawfilter.DamagedDrawing) as raised:
            drawing.read()
    assert raised.value.reason == CUT and len(raised.value.data) == len(items)


def test_convert_counts_damaged_and_checks(drawings, cut, tmp_path):
    folder = tmp_path / "in"
    folder.mkdir()
    (folder / "cut.sgf").write_bytes(pathlib.Path(cut).read_bytes())
    (folder / "house.sgf").write_bytes(pathlib.Path(drawings["house"]).read_bytes())
    manifest = tmp_path / "m.jsonl"
    run = run_convert(str(folder), "-o", str(tmp_path / "out"), "--jobs", "1",
                      "--manifest", str(manifest))
    assert run.returncode == 1, run.stderr
    assert "1 of 2 drawings converted" in run.stderr and "1 damaged" in run.stderr
    lines = {pathlib.Path(l["input"]).name: l for l in map(json.loads, manifest.open())}
    assert (lines["cut.sgf"]["status"], lines["cut.sgf"]["error"]) == ("damaged", CUT)
    assert lines["house.sgf"]["status"] == "converted"
    assert (tmp_path / "out" / "cut.png").exists()  # what came before the damage
    checked = tmp_path / "check.jsonl"
    run = run_convert(str(folder), "--check", "--manifest", str(checked))
    assert run.returncode == 1, run.stderr
    lines = {pathlib.Path(l["input"]).name: l for l in map(json.loads, checked.open())}
    assert (lines["cut.sgf"]["status"], lines["cut.sgf"]["error"]) == ("damaged", CUT)
    assert lines["house.sgf"]["status"] == "whole" and lines["house.sgf"]["output"] is None
    assert "1 of 2 drawings whole, 1 damaged" in run.stderr
    assert run_convert(str(folder / "house.sgf"), "--check").returncode == 0
    assert run_convert(str(folder), "--check", "-o", str(tmp_path / "x")).returncode == 2
