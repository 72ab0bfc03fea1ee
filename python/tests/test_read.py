"""Items, fields, slices and saved positions of drawfilter.open against drawview dump."""

import io
import pathlib
import threading

import pytest

import drawfilter
from conftest import dump_json

ITEM_CALLS = ("state", "draw")


def items_of(lines):
    return [line for line in lines if line["call"] in ITEM_CALLS]


def as_dump(item):
    """An item as the JSON dump writes it."""
    return {"call": item.call, "code": "0x%03x" % item.code, "name": item.name, **item.fields}


def test_line_item_bytes_by_hand(authored):
    d = drawfilter.open(authored["line"])
    assert d.section_kind == 6
    assert (d.header.left, d.header.top, d.header.right, d.header.bottom) == (0, 0, 960, 480)
    assert (d.header.units_x, d.header.units_y, d.header.size) == (480, 480, 20)
    items = list(d)
    assert items[0].code == 0x107 and items[0].state
    lines = [i for i in items if i.code == 0x305]
    assert len(lines) == 1
    # from (10, 20) and to (-30, 40) as little-endian 16-bit numbers.
    assert lines[0].payload == bytes([0x0A, 0, 0x14, 0, 0xE2, 0xFF, 0x28, 0])
    assert lines[0].call == "draw" and not lines[0].state
    assert lines[0].fields == {"from": [10, 20], "to": [-30, 40]}
    pens = [i for i in items if i.code == 0x101]
    # the pen's colour #102030: red in the low byte.
    assert pens and pens[-1].payload[-4:] == bytes([0x10, 0x20, 0x30, 0])
    assert d.ended


def test_items_and_fields_match_the_dump(drawings):
    for name, path in drawings.items():
        dump = dump_json(path)
        header = next(line for line in dump if line["call"] == "drawing-header")
        d = drawfilter.open(path)
        assert d.section_kind == dump[0]["kind"], name
        assert header == {"call": "drawing-header", "left": d.header.left, "top": d.header.top,
                          "right": d.header.right, "bottom": d.header.bottom,
                          "units-x": d.header.units_x, "units-y": d.header.units_y,
                          "flag": d.header.flag, "background": d.header.background}, name
        assert [as_dump(i) for i in d] == items_of(dump), name


def test_payloads_match_the_raw_dump(drawings):
    for name, path in drawings.items():
        raw = items_of(dump_json(path, "--raw"))
        got = [(i.code, i.payload) for i in drawfilter.open(path)]
        assert got == [(int(r["code"], 16), bytes.fromhex(r["payload"])) for r in raw], name
        assert all(r["size"] == len(p) for r, (_, p) in zip(raw, got)), name


def slices(lines):
    """The dump's items grouped by read call."""
    out = []
    for line in lines:
        if line["call"] == "read":
            out.append([])
        elif line["call"] in ITEM_CALLS:
            out[-1].append(line)
    return out


@pytest.mark.parametrize("every", [1, 2, 5])
def test_slices_match_stop_every(drawings, every):
    for name, path in drawings.items():
        expected = slices(dump_json(path, "--stop-every", str(every)))
        d = drawfilter.open(path)
        got = []
        while not d.ended:
            got.append([as_dump(i) for i in d.read(stop_every=every)])
        assert got == expected, name
        assert d.calls == len(expected)
        assert d.read() == []  # ended: no further call


@pytest.mark.parametrize("every,resume", [(1, 1), (1, 3), (2, 2)])
def test_saved_positions_match_resume(drawings, every, resume):
    for name, path in drawings.items():
        # drawview fails a drawing that ends before the call to save after.
        dump = dump_json(path, "--stop-every", str(every), "--resume", str(resume), check=False)
        saved_line = next((l for l in dump if l["call"] == "saved"), None)
        if saved_line is None:
            continue  # the drawing ended before that call
        back = dump.index(next(line for line in dump if line["call"] == "restored"))
        before, after = items_of(dump[:back]), items_of(dump[back:])
        d = drawfilter.open(path)
        got = []
        for _ in range(resume):
            got += d.read(stop_every=every)
        position = d.save()
        assert position.position == saved_line["position"] == d.tell(), name
        rest = []
        while not d.ended:
            rest += d.read(stop_every=every)
        d.restore(position)
        assert d.tell() == saved_line["position"]
        again = []
        while not d.ended:
            again += d.read(stop_every=every)
        assert [as_dump(i) for i in got + rest] == before, name
        assert [as_dump(i) for i in again] == after, name


def test_sources_give_the_same_items(authored):
    path = authored["texts"]
    data = pathlib.Path(path).read_bytes()
    expected = list(drawfilter.open(str(path)))
    with open(path, "rb") as f:
        from_file = list(drawfilter.open(f))
    for source in (pathlib.Path(path), data, bytearray(data), memoryview(data),
                   io.BytesIO(data)):
        assert list(drawfilter.open(source)) == expected
    assert from_file == expected


class _Trickle:
    """A raw stream that gives at most `step` bytes a read, as pipes and sockets do, and
    counts what it gave; with no data it never ends."""

    def __init__(self, data=None, step=3, lead=b""):
        self.data, self.step, self.given, self.lead = data, step, 0, lead

    def read(self, n=-1):
        n = self.step if n is None or n < 0 else min(n, self.step)
        if self.data is None:
            chunk = (self.lead[self.given:] + b"\0" * n)[:n]
        else:
            chunk = self.data[self.given:self.given + n]
        self.given += len(chunk)
        return chunk


def test_file_objects_are_read_to_their_end_and_no_further(authored, monkeypatch):
    path = authored["texts"]
    data = pathlib.Path(path).read_bytes()
    # Short reads are not the end: only an empty one is.
    assert list(drawfilter.open(_Trickle(data))) == list(drawfilter.open(str(path)))
    # An endless stream stops one byte past the largest drawing (made small here).
    monkeypatch.setattr(drawfilter._api, "_MAX_DRAWING_BYTES", 1000)
    endless = _Trickle(step=64, lead=b"\x01\xff")
    with pytest.raises(drawfilter.InputError, match="larger than the 2 GiB"):
        drawfilter.open(endless)
    assert endless.given == 1001


def test_text_in_the_fonts_character_set(authored):
    texts = [i for i in drawfilter.open(authored["texts"]) if i.code == 0x312]
    # 0xe9 is e-acute in Windows-1252; the payload keeps the byte itself.
    assert texts[0].fields["text"] == 'caf\u00e9 "quoted"'
    assert texts[0].payload[8:] == b'caf\xe9 "quoted"'
    assert texts[0].fields["chars"] == len(texts[0].payload) - 8


def test_errors_are_of_one_family(tmp_path, authored):
    with pytest.raises(drawfilter.NotADrawing, match="not a drawing"):
        drawfilter.open(b"this is no drawing at all" * 10)
    with pytest.raises(drawfilter.InputError) as missing:
        drawfilter.open(tmp_path / "missing.sgf")
    assert isinstance(missing.value, OSError) and isinstance(missing.value, drawfilter.Error)
    with pytest.raises(TypeError):
        drawfilter.open(io.StringIO("text"))
    a, b = drawfilter.open(authored["line"]), drawfilter.open(authored["line"])
    with pytest.raises(drawfilter.Error, match="saved"):
        b.restore(a.save())
    with pytest.raises(ValueError):
        a.read(stop_every=-1)


def test_truncated_and_hostile_drawings_raise_or_read(drawings):
    data = pathlib.Path(drawings["house"]).read_bytes()
    hostile = [data[:n] for n in range(0, len(data), 7)]
    # Lengths and counts forged past the end: every 16-bit field of the body set to 0xFFFF.
    hostile += [data[:n] + b"\xff\xff" + data[n + 2:] for n in range(40, len(data) - 2, 23)]
    read = 0
    for case in hostile:
        try:
            d = drawfilter.open(case)
            for every in (None, 1):
                d = drawfilter.open(case)
                while not d.ended and d.calls < 4 * len(case) + 16:
                    d.read(stop_every=every)
            read += 1
        except drawfilter.Error:
            pass
    assert read > len(hostile) // 2  # most cuts are drawings that end early


def test_threads_share_nothing(drawings):
    paths = list(drawings.values())
    expected = {p: [as_dump(i) for i in drawfilter.open(p)] for p in paths}
    failures = []

    def work():
        for _ in range(5):
            for p in paths:
                if [as_dump(i) for i in drawfilter.open(p)] != expected[p]:
                    failures.append(p)

    threads = [threading.Thread(target=work) for _ in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert failures == []
