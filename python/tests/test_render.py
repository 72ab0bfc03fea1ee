"""drawfilter.render against drawview render, byte for byte, and its errors and warnings."""

import pathlib
import threading
import warnings

import pytest

import drawfilter
from drawfilter import _native
from conftest import drawview

OPTIONS = [
    ("svg", {}), ("png", {}), ("pdf", {}), ("odg", {}), ("fodg", {}),
    ("png", {"width": 300}), ("svg", {"dpi": 150}), ("png", {"dpi": 30.5}),
]


def same_output(a, b):
    """Byte for byte: drawview makes SVG ids and PDF dates the same in every process and
    order, so the module, which renders many drawings in one process, matches it exactly."""
    return a == b


def drawview_render(path, out, fmt, options, check=True):
    args = ["render", str(path), "-o", str(out), "--format", fmt]
    for key, value in options.items():
        args += ["--" + key, str(value)]
    drawview(*args, check=check)
    return pathlib.Path(out).read_bytes()


@pytest.mark.parametrize("fmt,options", OPTIONS)
def test_render_matches_drawview(drawings, tmp_path, fmt, options):
    for name, path in drawings.items():
        expected = drawview_render(path, tmp_path / ("dv." + fmt), fmt, options)
        assert same_output(drawfilter.render(path, fmt, **options), expected), name
        out = tmp_path / (name + "." + fmt)
        drawfilter.render_to(path, out, **options)
        assert same_output(out.read_bytes(), expected), name


def test_render_from_bytes_and_file_objects(drawings):
    path = drawings["house"]
    data = pathlib.Path(path).read_bytes()
    expected = drawfilter.render(path, "png")
    with open(path, "rb") as f:
        assert drawfilter.render(f, "png") == expected
    assert drawfilter.render(data, "png") == expected
    assert drawfilter.render(bytearray(data), "png") == expected


def test_render_errors(drawings, tmp_path):
    with pytest.raises(drawfilter.NotADrawing):
        drawfilter.render(b"\0" * 64, "png")
    # 4800 units at 480 per inch and 20000 dpi: 200000 pixels, past the 16384 cap.
    with pytest.raises(drawfilter.RenderError, match="16384"):
        drawfilter.render(drawings["house"], "png", dpi=20000)
    with pytest.raises(drawfilter.InputError):
        drawfilter.render(tmp_path / "missing.sgf")
    with pytest.raises(drawfilter.OutputError):
        drawfilter.render_to(drawings["house"], tmp_path / "no" / "such" / "dir.png")
    for bad, message in (({"format": "gif"}, "format must be svg, png, pdf, odg or fodg, not 'gif'"),
                         ({"width": 0}, "width must be 1 to 16384 pixels"),
                         ({"width": 16385}, "width must be 1 to 16384 pixels"),
                         ({"dpi": 0}, "dpi must be 1 to 20000"),
                         ({"dpi": 20001}, "dpi must be 1 to 20000")):
        with pytest.raises(ValueError, match=message):
            drawfilter.render(drawings["house"], **{"format": "png", **bad})
    with pytest.raises(ValueError, match=r"\(use \.svg, \.png, \.pdf, \.odg or \.fodg, or format=\)"):
        drawfilter.render_to(drawings["house"], tmp_path / "out.bmp")
    assert drawfilter.format_from_name("a/b.PDF") == "pdf"
    assert drawfilter.format_from_name("b.pdf.gz") is None


def test_truncated_drawings_render_what_they_received(drawings, tmp_path):
    data = pathlib.Path(drawings["house"]).read_bytes()
    rendered = 0
    for n in range(10, len(data), 11):
        with pytest.warns(drawfilter.DamagedDrawingWarning,
                          match="(truncated|no end record): the drawing ends at byte %d" % n):
            drawfilter.render(data[:n], "png", width=64)
        rendered += 1
    assert rendered > 0
    # A few cuts against drawview itself: the same bytes, exit status 1 there.
    for n in (len(data) // 3, len(data) // 2, len(data) - 5):
        cut = tmp_path / ("cut%d.sgf" % n)
        cut.write_bytes(data[:n])
        with pytest.warns(drawfilter.DamagedDrawingWarning):
            got = drawfilter.render(cut, "svg")
        assert same_output(got, drawview_render(cut, tmp_path / "cut.svg", "svg", {}, False))
        assert drawview("render", str(cut), "-o", str(tmp_path / "c.svg"),
                        check=False).returncode == 1
    with pytest.raises(drawfilter.DamagedDrawing) as raised:
        drawfilter.render(data[:700], "png", strict=True)
    assert raised.value.reason.startswith("truncated: the drawing ends at byte 700, inside")
    assert raised.value.data[:8] == b"\x89PNG\r\n\x1a\n"


def test_drawn_in_part_warns_or_raises(monkeypatch, drawings, tmp_path):
    notes = ["drawn in part: the work budget ran out after 10 figures"]
    monkeypatch.setattr(_native, "render", lambda *a: (_native.DRAWN_IN_PART, b"partial", notes,
                                                       "", 10, 7))
    with pytest.warns(drawfilter.DrawnInPartWarning, match="budget"):
        assert drawfilter.render(drawings["house"], "png") == b"partial"
    with pytest.raises(drawfilter.DrawnInPart) as raised:
        drawfilter.render(drawings["house"], "png", strict=True)
    assert raised.value.data == b"partial" and raised.value.notes == notes
    assert isinstance(raised.value, drawfilter.RenderError)
    calls = []
    monkeypatch.setattr(_native, "render", lambda *a: calls.append(a) or (
        _native.DRAWN_IN_PART, None, notes, "", 10, 7))
    with pytest.raises(drawfilter.DrawnInPart):
        drawfilter.render_to(drawings["house"], tmp_path / "p.png", strict=True)
    assert calls[-1][-1] is False  # strict: the native side is told not to write it
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        with pytest.raises(drawfilter.DrawnInPartWarning):
            drawfilter.render_to(drawings["house"], tmp_path / "p.png")
    assert calls[-1][-1] is True


def test_strict_render_to_leaves_the_earlier_file_and_no_temporary_one(drawings, tmp_path):
    # The SVG goes to a temporary file as it is drawn; a damaged drawing under strict is
    # given up, and the file that was there stays as it was.
    out = tmp_path / "h.svg"
    out.write_bytes(b"the earlier output")
    cut = drawings["house"].read_bytes()[:700]
    with pytest.raises(drawfilter.DamagedDrawing):
        drawfilter.render_to(cut, out, strict=True)
    assert out.read_bytes() == b"the earlier output"
    assert sorted(p.name for p in tmp_path.iterdir()) == ["h.svg"]
    # Without strict the part drawn replaces it whole.
    with pytest.warns(drawfilter.DamagedDrawingWarning):
        drawfilter.render_to(cut, out)
    assert out.read_bytes().startswith(b"<?xml")
    assert sorted(p.name for p in tmp_path.iterdir()) == ["h.svg"]


def test_threads_render_alike(drawings):
    paths = list(drawings.values())
    expected = {p: drawfilter.render(p, "png", width=200) for p in paths}
    failures = []

    def work():
        for p in paths * 3:
            if drawfilter.render(p, "png", width=200) != expected[p]:
                failures.append(p)

    threads = [threading.Thread(target=work) for _ in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert failures == []


def test_help_and_stubs():
    package = pathlib.Path(drawfilter.__file__).parent
    assert (package / "_native.pyi").exists() and (package / "py.typed").exists()
    for name in drawfilter.__all__:
        assert getattr(drawfilter, name).__doc__ or name == "FORMATS", name
