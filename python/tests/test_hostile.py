"""Hostile inputs to the package as a careless or malicious caller gives them: each one's
exception and message, no crash, and work bounded by the bytes read."""

import array
import ctypes
import io
import mmap
import os
import pathlib
import re
import subprocess
import sys
import textwrap

import pytest

import drawfilter
from conftest import DRAWVIEW, PYTHON

LEADING = "not a drawing: it does not start with a drawing's leading bytes (01 FF)"
LEADING_RE = re.escape(LEADING)


@pytest.fixture(scope="module")
def house(drawings):
    path = drawings["house"]
    return path, pathlib.Path(path).read_bytes(), list(drawfilter.open(path))


@pytest.fixture
def guarded(house):
    """The drawing's bytes at the very end of a mapping, with an inaccessible page behind
    them: a read one byte past the buffer faults."""
    _, data, _ = house
    page = mmap.PAGESIZE
    size = (len(data) + page - 1) // page * page
    mm = mmap.mmap(-1, size + page)
    base = ctypes.addressof(ctypes.c_char.from_buffer(mm))
    libc = ctypes.CDLL(None, use_errno=True)
    libc.mprotect.argtypes = (ctypes.c_void_p, ctypes.c_size_t, ctypes.c_int)
    assert libc.mprotect(base + size, page, 0) == 0, os.strerror(ctypes.get_errno())
    mm[size - len(data):size] = data
    return memoryview(mm)[size - len(data):size]


def test_buffers_by_their_layout(house, guarded):
    path, data, expected = house
    # Contiguous buffers of any item size are their bytes in order.
    assert list(drawfilter.open(guarded)) == expected
    assert list(drawfilter.open(array.array("B", data))) == expected
    even = data + b"\0" if len(data) % 2 else data
    assert list(drawfilter.open(array.array("H", even))) == list(drawfilter.open(even))
    assert drawfilter.render(array.array("B", data), "svg") == drawfilter.render(path, "svg")
    # Strided views lie elsewhere than their first byte's address and its length: refused,
    # never read beside the buffer into the guard page.
    for view in (guarded[::-1], guarded[::3], guarded[1::2]):
        with pytest.raises(TypeError, match="C-contiguous"):
            drawfilter.open(view)
        with pytest.raises(TypeError, match="C-contiguous"):
            drawfilter.render(view, "png")
    for not_a_buffer in (12, ["a"], None):
        with pytest.raises(TypeError, match="a drawing is a path, bytes, a buffer"):
            drawfilter.open(not_a_buffer)


class _Counting(io.RawIOBase):
    """A binary stream over another that counts the bytes it gave."""

    def __init__(self, raw):
        self.raw, self.given = raw, 0

    def readable(self):
        return True

    def readinto(self, b):
        n = self.raw.readinto(b)
        self.given += n or 0
        return n


def test_streams_are_refused_at_their_first_bytes():
    with open("/dev/zero", "rb") as f:
        with pytest.raises(drawfilter.NotADrawing, match="^/dev/zero: " + LEADING_RE):
            drawfilter.open(f)
    with open("/dev/zero", "rb", buffering=0) as raw:
        counted = _Counting(raw)
        with pytest.raises(drawfilter.NotADrawing):
            drawfilter.open(counted)
        assert counted.given == 2
        with pytest.raises(drawfilter.NotADrawing, match=LEADING_RE):
            drawfilter.render(counted, "png")
        assert counted.given == 4
    for data, why in ((b"", "empty file"), (b"\x01", LEADING_RE), (b"\xff\x01rest", LEADING_RE)):
        with pytest.raises(drawfilter.NotADrawing, match="^<BytesIO>: " + why):
            drawfilter.open(io.BytesIO(data))
        with pytest.raises(drawfilter.NotADrawing, match="^<bytes>: " + why):
            drawfilter.open(data)


def test_drawviews_standard_input_is_refused_at_its_first_bytes():
    # A pipe that never ends: what drawview took before giving up is what could be written
    # into the pipe, its buffer and the two bytes it looked at.
    run = subprocess.Popen([DRAWVIEW, "dump", "-"], stdin=subprocess.PIPE,
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    written, chunk = 0, b"\0" * 4096
    try:
        while written < 64 << 20:
            run.stdin.write(chunk)
            run.stdin.flush()
            written += len(chunk)
    except BrokenPipeError:
        pass
    finally:
        try:
            run.stdin.close()
        except BrokenPipeError:
            pass
    err = run.stderr.read().decode()
    assert run.wait(timeout=60) == 1
    assert err == "drawview: standard input: %s\n" % LEADING
    assert written <= 1 << 20


@pytest.mark.parametrize("source,kind,message", [
    ("/dev/zero", drawfilter.InputError, "^/dev/zero: a character device, not a drawing file"),
    ("/", drawfilter.InputError, "^/: a directory, not a drawing file"),
    (array.array("B"), drawfilter.NotADrawing, "^<array>: empty file$"),
    (bytearray(b"PK\x03\x04"), drawfilter.NotADrawing, "^<bytearray>: " + LEADING_RE),
    (memoryview(b"\x01"), drawfilter.NotADrawing, "^<memoryview>: " + LEADING_RE),
])
def test_inputs_refused_as_drawview_refuses_them(source, kind, message):
    with pytest.raises(kind, match=message):
        drawfilter.open(source)
    outcome = drawfilter._api.render_outcome(source, "png")
    assert (outcome.status, outcome.exception) == ("failed", kind)


def test_text_mode_files_are_refused(house, tmp_path):
    path, _, _ = house
    with open(path, encoding="latin-1") as text:
        with pytest.raises(TypeError, match="text mode; open it in binary mode"):
            drawfilter.open(text)
        assert text.tell() == 0  # refused before anything was read
    with pytest.raises(TypeError, match="text mode"):
        drawfilter.render(io.StringIO("\x01\xff"), "svg")


def test_close_and_the_context_manager(house):
    path, data, expected = house
    for source in (path, data, io.BytesIO(data)):
        with drawfilter.open(source) as d:
            first = d.read(stop_every=1)
            assert 0 < len(first) < len(expected) and first == expected[:len(first)]
        assert d.closed
        d.close()  # twice does nothing
        for use in (lambda: d.read(), lambda: list(d), d.tell, d.save, lambda: d.ended):
            with pytest.raises(ValueError, match="the drawing is closed"):
                use()
    d = drawfilter.open(path)
    position = d.save()
    d.close()
    with pytest.raises(ValueError, match="closed"):
        d.restore(position)
    with pytest.raises(ValueError, match="closed"):
        with d:
            pass


def test_many_opens_under_a_low_descriptor_limit(house):
    path, _, expected = house
    script = textwrap.dedent("""
        import resource, sys
        import drawfilter
        resource.setrlimit(resource.RLIMIT_NOFILE, (64, resource.getrlimit(resource.RLIMIT_NOFILE)[1]))
        kept = []  # closed drawings kept alive hold no descriptor
        for _ in range(300):
            with drawfilter.open(sys.argv[1]) as d:
                n = len(list(d))
            kept.append(d)
        for _ in range(300):
            kept.append(drawfilter.open(sys.argv[1]))
            kept[-1].close()
        print(n)
    """)
    run = subprocess.run([PYTHON, "-c", script, str(path)], capture_output=True, text=True,
                         timeout=300)
    assert run.returncode == 0, run.stderr
    assert run.stdout == "%d\n" % len(expected)


def test_arguments_out_of_range_in_the_packages_words(house):
    path, _, _ = house
    d = drawfilter.open(path)
    for stop_every, kind, message in ((-1, ValueError, "stop_every must be at least 0, not -1"),
                                      (2**31, OverflowError,
                                       "stop_every must be at most 2147483647, not 2147483648"),
                                      ("2", TypeError, "stop_every must be an integer, not str")):
        with pytest.raises(kind, match="^%s$" % message):
            d.read(stop_every=stop_every)
    saved = d.save()
    for position, kind in ((-1, ValueError), (2**32, OverflowError)):
        with pytest.raises(kind, match="^a saved position must be at "):
            d.restore(saved._replace(position=position))
    with pytest.raises(OverflowError, match="character set must be at most 255"):
        d.restore(saved._replace(charset=256))
    d.restore(saved)  # still usable after the refusals
    assert d.tell() == saved.position


def test_data_given_as_str_is_shortened_in_messages(house):
    _, data, _ = house
    text = data.decode("latin-1")
    with pytest.raises(ValueError, match="NUL") as nul:
        drawfilter.open(text)
    no_nul = text.replace("\0", "x")
    with pytest.raises(drawfilter.InputError, match="cannot open") as missing:
        drawfilter.open(no_nul)
    for raised in (nul, missing):
        message = str(raised.value)
        assert len(message) < 200, message
        assert "(a str of %d characters)" % len(text) in message
    with pytest.raises(drawfilter.InputError, match="^no such.sgf: cannot open: No such file"):
        drawfilter.open("no such.sgf")


def test_an_output_name_is_never_cut_at_a_nul(house, tmp_path):
    path, _, _ = house
    with pytest.raises(ValueError, match="NUL"):
        drawfilter.render_to(path, str(tmp_path / "out\0evil.png"))
    assert list(tmp_path.iterdir()) == []


def test_threads_that_share_one_drawing_take_turns(drawings):
    import threading
    path = drawings["texts"]
    alone = drawfilter.open(path)
    expected = []
    while not alone.ended:
        expected += alone.read(stop_every=1)
    for _ in range(20):
        d = drawfilter.open(path)
        got, errors = [], []

        def work():
            try:
                while True:
                    items = d.read(stop_every=1)
                    if not items:
                        return
                    got.append(items)
            except ValueError as e:  # closed under it
                errors.append(str(e))

        threads = [threading.Thread(target=work) for _ in range(4)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        # Each call's items stay together and are decoded in the character set of the
        # fonts before them, whichever thread made the call.
        assert sorted(repr(i) for call in got for i in call) == sorted(map(repr, expected))
        assert errors == []
    # Closed from another thread: the readers get the closed error, nothing worse.
    d = drawfilter.open(path)
    errors = []

    def read_on():
        try:
            while d.read(stop_every=1):
                pass
        except ValueError as e:
            errors.append(str(e))

    threads = [threading.Thread(target=read_on) for _ in range(2)]
    for t in threads:
        t.start()
    d.close()
    for t in threads:
        t.join()
    assert d.closed
    assert all(e.endswith("the drawing is closed") for e in errors), errors
