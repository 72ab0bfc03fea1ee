"""open() and render(): drawings read item by item, and rendered, through the native module."""

from __future__ import annotations

import io
import operator
import os
import threading
import warnings
from typing import Iterator, List, NamedTuple, Optional, Union

from . import _native
from ._errors import (DamagedDrawing, DamagedDrawingWarning, DrawnInPart, DrawnInPartWarning,
                      Error, InputError, NotADrawing, OutputError, RenderError)

Source = Union[str, "os.PathLike[str]", bytes, bytearray, memoryview, "BinaryIO"]

# drawview's table of formats and its bounds, as the native half exports them.
FORMATS = _native.FORMATS
_BY_EXTENSION = dict(zip(_native.EXTENSIONS, FORMATS))
MAX_PIXELS = _native.MAX_PIXELS  # a raster side never exceeds this
MIN_DPI = _native.MIN_DPI
MAX_DPI = _native.MAX_DPI


def _choices(names) -> str:
    """The names as a message lists them: "a, b or c"."""
    return ", ".join(names[:-1]) + " or " + names[-1]

_load_lock = threading.Lock()
_loaded: Optional[str] = None


def filter_path() -> str:
    """Loads the filter library once and returns where it came from.

    The places, in order: the ``DRAWFILTER_LIBRARY`` environment variable, a
    ``libdrawfilter.so.1`` inside this package (the pip build puts one there), then
    drawview's own places (the build tree, the install location).
    """
    global _loaded
    if _loaded is not None:
        return _loaded
    with _load_lock:
        if _loaded is None:
            path = os.environ.get("DRAWFILTER_LIBRARY", "")
            if not path:
                bundled = os.path.join(os.path.dirname(__file__), "libdrawfilter.so.1")
                path = bundled if os.path.exists(bundled) else ""
            try:
                _loaded = _native.load_filter(path)
            except RuntimeError as e:
                raise Error(str(e)) from None
    return _loaded


class Header(NamedTuple):
    """The drawing header: the extent, its units per inch, the flag and the background."""
    size: int
    left: int
    top: int
    right: int
    bottom: int
    units_x: int
    units_y: int
    flag: int
    background: str  # "#rrggbb"


class Item(NamedTuple):
    """One item the filter delivered.

    ``call`` is ``"state"`` for attribute items and ``"draw"`` for figures; ``fields``
    are the decoded fields under the names and values ``drawview dump --json`` gives
    (points as ``[x, y]``); ``payload`` is the item's bytes as the filter delivered them.
    """
    call: str
    code: int
    name: str
    fields: dict
    payload: bytes

    @property
    def state(self) -> bool:
        """True for an attribute item (the state routine), False for a figure."""
        return self.call == "state"


class Position(NamedTuple):
    """A saved reading position: the filter's stream position and its saved state."""
    position: int
    state: bytes
    charset: int  # the character set of the latest font, that text after it is read in
    owner: object


# A drawing's positions are 32-bit and signed: it holds at most 2 GiB - 1 bytes.
_MAX_DRAWING_BYTES = 0x7FFFFFFF
_CHUNK = 1 << 20
_MAX_CALL_ARGUMENT = 0x7FFFFFFF  # a count the native module takes as a C int
_MAX_POSITION = 0xFFFFFFFF  # a stream position is 32-bit


def _read_some(read, n):
    """One read of at most n bytes, as bytes; refuses text-mode and non-blocking streams."""
    chunk = read(n)
    if chunk is None:  # a non-blocking stream with nothing to give yet
        raise InputError("the file object gave no bytes without waiting; open it blocking")
    if isinstance(chunk, str):
        raise TypeError("the file object is open in text mode; open it in binary mode ('rb')")
    if not isinstance(chunk, (bytes, bytearray, memoryview)):
        raise TypeError("the file object's read() gave %s, not bytes" % type(chunk).__name__)
    return bytes(chunk)


def _read_whole(read, name):
    """The file object's bytes to its end, read in chunks and never past the largest
    drawing, so that an endless stream (a device, a pipe that never closes) fails.

    The first two bytes are looked at before anything else is read: a stream that does
    not start as a drawing does is refused after them, however long it is.
    """
    first = b""
    while len(first) < 2:
        chunk = _read_some(read, 2 - len(first))
        if not chunk:
            break
        first += chunk
    status, why = _native.check_leading_bytes(first)
    if status != _native.ReadStatus.OK:
        raise NotADrawing("%s: %s" % (name, why))
    chunks, total = [first], len(first)
    while True:
        chunk = _read_some(read, min(_CHUNK, _MAX_DRAWING_BYTES + 1 - total))
        if len(chunk) == 0:
            return b"".join(chunks)
        chunks.append(chunk)
        total += len(chunk)
        if total > _MAX_DRAWING_BYTES:
            raise InputError("%s: larger than the 2 GiB a drawing can hold" % name)


def _looks_like_data(text: str) -> bool:
    """A str that cannot be a path someone typed: data read as text, or far too long."""
    return len(text) > 4096 or any(ord(c) < 0x20 or 0x7F <= ord(c) < 0xA0 for c in text)


def _shown(text: str) -> str:
    """A str as messages show it: a data-like one shortened, as drawview shows names."""
    if not _looks_like_data(text):
        return text
    return "%s... (a str of %d characters)" % (repr(text[:24]), len(text))


def _native_source(source, name):
    """What the native module takes: a path as str, bytes, or another buffer.

    A file object is read whole from where it stands: the filter seeks back and forth,
    and many file objects (pipes, sockets, archive members, remote files) cannot, so one
    read is the route that works for them all.
    """
    if isinstance(source, (str, os.PathLike)):
        path = os.fspath(source)
        if isinstance(path, bytes):
            path = os.fsdecode(path)
        if "\0" in path:
            raise ValueError("a path cannot hold a NUL character: %s (give a drawing's data "
                             "as bytes)" % _shown(path))
        return path
    if isinstance(source, bytes):
        return source
    if isinstance(source, io.TextIOBase):
        raise TypeError("%s is open in text mode; open it in binary mode ('rb')" % name)
    try:
        memoryview(source).release()
        return source  # a buffer (mmap included): the native module checks its layout
    except TypeError:
        pass
    read = getattr(source, "read", None)
    if read is None:
        raise TypeError("a drawing is a path, bytes, a buffer or a binary file object, not %s"
                        % type(source).__name__)
    return _read_whole(read, name)


def _name(source) -> str:
    if isinstance(source, (str, os.PathLike)):
        path = os.fspath(source)
        return _shown(os.fsdecode(path) if isinstance(path, bytes) else path)
    name = getattr(source, "name", None)
    if isinstance(name, str) and name:
        return _shown(name)
    return "<%s>" % type(source).__name__


def _check_range(what: str, value, low: int, high: int) -> int:
    """value as an int in [low, high]: ValueError below, OverflowError above."""
    try:
        number = operator.index(value)
    except TypeError:
        raise TypeError("%s must be an integer, not %s" % (what, type(value).__name__)) from None
    if number < low:
        raise ValueError("%s must be at least %d, not %d" % (what, low, number))
    if number > high:
        raise OverflowError("%s must be at most %d, not %d" % (what, high, number))
    return number


class Drawing:
    """A drawing open in the filter.

    ``section_kind`` and ``header`` come from the start of its section. Iterating it
    reads on to the end of the drawing and yields its items; ``read()`` makes one read
    call of the filter and returns its slice; ``tell()``, ``save()`` and ``restore()``
    are the filter's saved positions. ``close()`` (or leaving a ``with`` block) lets the
    filter's instance and the file go; a closed drawing raises ValueError when used.
    Each drawing has its own filter instance, so drawings in different threads share
    nothing; the filter's work runs without the GIL.
    """

    def __init__(self, source: Source, strict: bool = False):
        filter_path()
        self.name = _name(source)
        self._strict = strict
        self._damage_told = False
        data = _native_source(source, self.name)
        try:
            self._reader = _native.Reader(data)
        except ValueError as e:
            raise InputError("%s: %s" % (self.name, e)) from None
        status, why = self._reader.open()
        if status != _native.ReadStatus.OK:
            self._reader.close()
            kind = NotADrawing if status == _native.ReadStatus.NOT_A_DRAWING else Error
            raise kind("%s: %s" % (self.name, why))
        self.section_kind: Optional[int] = self._reader.section_kind
        header = self._reader.header
        self.header: Optional[Header] = Header(*header) if header is not None else None

    def __repr__(self):
        return "<drawfilter.Drawing %s%s>" % (self.name, " (closed)" if self.closed else "")

    def __enter__(self):
        self._live()
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def close(self) -> None:
        """Lets the filter's instance and the file go. Closing twice does nothing."""
        self._reader.close()

    @property
    def closed(self) -> bool:
        """True once close() has been called."""
        return self._reader.closed

    def _live(self):
        if self._reader.closed:
            raise ValueError("%s: the drawing is closed" % self.name)
        return self._reader

    @property
    def ended(self) -> bool:
        """True once the filter has reported the end of the drawing."""
        return self._live().ended

    @property
    def calls(self) -> int:
        """The number of read calls made so far."""
        return self._live().calls

    def read(self, stop_every: Optional[int] = None) -> List[Item]:
        """Makes one read call of the filter and returns the items it delivered.

        With ``stop_every=N`` the call ends after N finished objects (as ``drawview
        dump --stop-every N``); otherwise it reads to the end of the drawing. Each
        call begins with the read-start item 0x107. Once the drawing has ended,
        returns an empty list without calling the filter.
        """
        n = 0 if stop_every is None else _check_range("stop_every", stop_every, 0,
                                                       _MAX_CALL_ARGUMENT)
        reader = self._live()
        try:
            items = reader.read_call(n)
        except RuntimeError as e:
            raise InputError("%s: %s" % (self.name, e)) from None
        got = [] if items is None else [Item(*t) for t in items]
        if reader.ended and not self._damage_told:
            damage = reader.damage
            if damage:
                # Said once, after the call's items: they are the drawing's as far as it goes.
                self._damage_told = True
                message = "%s: %s" % (self.name, damage)
                if self._strict:
                    raise DamagedDrawing(message, got, (), damage)
                warnings.warn(DamagedDrawingWarning(message), stacklevel=2)
        return got

    def __iter__(self) -> Iterator[Item]:
        # A drawing that never reaches its end is given up where drawview gives it up.
        limit = self._live().call_limit
        while not self.ended:
            if self.calls >= limit:
                raise Error("%s: the drawing never reached its end; gave up after %d read calls"
                            % (self.name, self.calls))
            yield from self.read()

    def items(self) -> List[Item]:
        """Reads on to the end of the drawing and returns the items as a list."""
        return list(self)

    def tell(self) -> int:
        """The filter's stream position (``VwStreamTell``)."""
        return self._live().tell()

    def save(self) -> Position:
        """Saves the reading position between two read calls (tell and saved state)."""
        position, state, charset = self._live().save()
        return Position(position, state, charset, self)

    def restore(self, saved: Position) -> None:
        """Returns to a position that save() gave in this drawing; reading goes on from it."""
        reader = self._live()
        if not isinstance(saved, Position) or saved.owner is not self:
            raise Error("a saved position goes back only to the drawing that saved it")
        position = _check_range("a saved position", saved.position, 0, _MAX_POSITION)
        charset = _check_range("a saved character set", saved.charset, 0, 255)
        if not isinstance(saved.state, bytes) or not reader.restore(position, saved.state,
                                                                    charset):
            raise Error("%s: the saved state does not fit this filter" % self.name)


def open(source: Source, *, strict: bool = False) -> Drawing:  # noqa: A001 - the natural verb
    """Opens a drawing: a path, bytes, a C-contiguous buffer (copied), or a binary file
    object (read whole, once its first two bytes start a drawing).

    Raises NotADrawing when the filter refuses it, InputError when it cannot be read,
    TypeError for a strided buffer or a text-mode file. Close it with close() or a
    ``with`` block. The read call that reaches the end of a damaged drawing (cut short,
    say) returns its items and then warns DamagedDrawingWarning; with ``strict`` it raises
    DamagedDrawing, whose ``data`` holds that call's items.
    """
    return Drawing(source, strict)


class RenderOutcome(NamedTuple):
    """What one render gave, for callers that keep books (the batch conversion)."""
    status: str  # "converted", "drawn in part", "damaged" or "failed"
    data: Optional[bytes]
    notes: List[str]
    error: Optional[str]
    exception: Optional[type]
    bytes_in: int
    bytes_out: int


def _check_options(fmt, width, dpi):
    if fmt not in FORMATS:
        raise ValueError("format must be %s, not %r" % (_choices(FORMATS), fmt))
    if width is not None and not (1 <= int(width) <= MAX_PIXELS):
        raise ValueError("width must be 1 to %d pixels" % MAX_PIXELS)
    if dpi is not None and not (MIN_DPI <= float(dpi) <= MAX_DPI):
        raise ValueError("dpi must be %g to %g" % (MIN_DPI, MAX_DPI))
    return fmt, 0 if width is None else int(width), 0.0 if dpi is None else float(dpi)


def format_from_name(path: str) -> Optional[str]:
    """The format an output name's extension gives (one of FORMATS), if any."""
    ext = os.path.splitext(os.fspath(path))[1].lower().lstrip(".")
    return _BY_EXTENSION.get(ext)


def render_outcome(source: Source, fmt: str = "png", width: Optional[int] = None,
                   dpi: Optional[float] = None, path: Optional[str] = None,
                   write_partial: bool = True) -> RenderOutcome:
    """Renders without raising for the drawing's own faults: the outcome says what happened."""
    fmt, w, d = _check_options(fmt, width, dpi)
    if path is not None and "\0" in path:  # the system would take the name up to it
        raise ValueError("an output path cannot hold a NUL character: %s" % _shown(path))
    filter_path()
    try:
        data = _native_source(source, _name(source))
    except (NotADrawing, InputError) as e:  # a stream refused at its first bytes
        return RenderOutcome("failed", None, [], str(e).split(": ", 1)[-1], type(e), 0, 0)
    outcome, data, notes, error, bytes_in, bytes_out = _native.render(
        data, fmt, w, d, path, write_partial)
    kinds = {_native.DRAWN: ("converted", None),
             _native.DRAWN_IN_PART: ("drawn in part", DrawnInPart),
             _native.DAMAGED: ("damaged", DamagedDrawing),
             _native.NOT_A_DRAWING: ("failed", NotADrawing),
             _native.REFUSED: ("failed", RenderError),
             _native.NO_INPUT: ("failed", InputError),
             _native.NOT_WRITTEN: ("failed", OutputError)}
    status, exception = kinds[outcome]
    if status == "drawn in part" and not error:
        error = "; ".join(notes) or "drawn in part"
    if status == "damaged" and not error:
        # The damage is the last note; a drawn-in-part note may come before it.
        error = notes[-1] if notes else "damaged"
    return RenderOutcome(status, data, list(notes), error or None, exception, bytes_in,
                         bytes_out)


def _finish(outcome: RenderOutcome, name: str, strict: bool):
    if outcome.status == "failed":
        raise outcome.exception("%s: %s" % (name, outcome.error))
    if outcome.status == "drawn in part":
        message = "%s: drawn in part: %s" % (name, outcome.error)
        if strict:
            raise DrawnInPart(message, outcome.data, outcome.notes)
        warnings.warn(DrawnInPartWarning(message), stacklevel=3)
    if outcome.status == "damaged":
        message = "%s: %s" % (name, outcome.error)
        if strict:
            raise DamagedDrawing(message, outcome.data, outcome.notes, outcome.error)
        warnings.warn(DamagedDrawingWarning(message), stacklevel=3)


def render(source: Source, format: str = "png", width: Optional[int] = None,
           dpi: Optional[float] = None, *, strict: bool = False) -> bytes:
    """Renders a drawing and returns the bytes of an SVG, PNG or PDF file.

    The bytes are those ``drawview render`` writes with the same options; ``width``
    (pixels) and ``dpi`` left at None take drawview's defaults (96 dpi). A drawing
    drawn only in part returns its bytes with a DrawnInPartWarning, or raises
    DrawnInPart when ``strict`` is set; a damaged one (cut short, say) returns what came
    before the damage with a DamagedDrawingWarning, or raises DamagedDrawing. Raises
    NotADrawing, RenderError or InputError.
    """
    outcome = render_outcome(source, format, width, dpi)
    _finish(outcome, _name(source), strict)
    return outcome.data


def render_to(source: Source, path: Union[str, "os.PathLike[str]"], format: Optional[str] = None,
              width: Optional[int] = None, dpi: Optional[float] = None, *,
              strict: bool = False) -> int:
    """Renders a drawing into the file at path, as ``drawview render -o PATH`` writes it.

    The format comes from the extension unless given. Returns the number of bytes
    written. With ``strict``, a drawing drawn only in part raises DrawnInPart, and a
    damaged one DamagedDrawing, and writes nothing.
    """
    path = os.fspath(path)
    if path == "-":
        raise ValueError("render_to writes a file; render() returns the bytes for a stream")
    fmt = format or format_from_name(path)
    if fmt is None:
        raise ValueError("cannot tell the format of %s (use %s, or format=)"
                         % (_shown(path), _choices(["." + e for e in _native.EXTENSIONS])))
    outcome = render_outcome(source, fmt, width, dpi, path, write_partial=not strict)
    _finish(outcome, _name(source), strict)
    return outcome.bytes_out
