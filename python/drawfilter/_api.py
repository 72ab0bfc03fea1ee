"""open() and render(): drawings read item by item, and rendered, through the native module."""

from __future__ import annotations

import os
import threading
import warnings
from typing import Iterator, List, NamedTuple, Optional, Union

from . import _native
from ._errors import (DamagedDrawing, DamagedDrawingWarning, DrawnInPart, DrawnInPartWarning,
                      Error, InputError, NotADrawing, OutputError, RenderError)

Source = Union[str, "os.PathLike[str]", bytes, bytearray, memoryview, "BinaryIO"]

FORMATS = ("svg", "png", "pdf")
MAX_PIXELS = 16384  # a raster side never exceeds this, as in drawview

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


def _read_whole(read):
    """The file object's bytes to its end, read in chunks and never past the largest
    drawing, so that an endless stream (a device, a pipe that never closes) fails."""
    chunks, total = [], 0
    while True:
        chunk = read(min(_CHUNK, _MAX_DRAWING_BYTES + 1 - total))
        if chunk is None:  # a non-blocking stream with nothing to give yet
            raise InputError("the file object gave no bytes without waiting; "
                             "open it blocking")
        if not isinstance(chunk, (bytes, bytearray, memoryview)):
            raise TypeError("the file object must be opened in binary mode")
        if len(chunk) == 0:
            return b"".join(chunks)
        chunks.append(bytes(chunk))
        total += len(chunk)
        if total > _MAX_DRAWING_BYTES:
            raise InputError("too large: a drawing has at most 2 GB")


def _native_source(source):
    """What the native module takes: a path as str, bytes, or another buffer.

    A file object is read whole from where it stands: the filter seeks back and forth,
    and many file objects (pipes, sockets, archive members, remote files) cannot, so one
    read is the route that works for them all.
    """
    if isinstance(source, (str, os.PathLike)):
        return os.fspath(source)
    if isinstance(source, (bytes, bytearray, memoryview)):
        return source
    read = getattr(source, "read", None)
    if read is None:
        raise TypeError("a drawing is a path, bytes or a binary file object, not %s"
                        % type(source).__name__)
    return _read_whole(read)


def _name(source) -> str:
    if isinstance(source, (str, os.PathLike)):
        return os.fspath(source)
    return getattr(source, "name", None) or "<%s>" % type(source).__name__


class Drawing:
    """A drawing open in the filter.

    ``section_kind`` and ``header`` come from the start of its section. Iterating it
    reads on to the end of the drawing and yields its items; ``read()`` makes one read
    call of the filter and returns its slice; ``tell()``, ``save()`` and ``restore()``
    are the filter's saved positions. Each drawing has its own filter instance, so
    drawings in different threads share nothing; the filter's work runs without the GIL.
    """

    def __init__(self, source: Source):
        filter_path()
        self.name = _name(source)
        data = _native_source(source)
        try:
            self._reader = _native.Reader(data)
        except ValueError as e:
            raise InputError(str(e)) from None
        status, why = self._reader.open()
        if status == 1:
            raise NotADrawing("%s: %s" % (self.name, why))
        if status != 0:
            raise Error("%s: %s" % (self.name, why))
        self.section_kind: Optional[int] = self._reader.section_kind
        header = self._reader.header
        self.header: Optional[Header] = Header(*header) if header is not None else None

    def __repr__(self):
        return "<drawfilter.Drawing %s>" % self.name

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        return False

    @property
    def ended(self) -> bool:
        """True once the filter has reported the end of the drawing."""
        return self._reader.ended

    @property
    def calls(self) -> int:
        """The number of read calls made so far."""
        return self._reader.calls

    def read(self, stop_every: Optional[int] = None) -> List[Item]:
        """Makes one read call of the filter and returns the items it delivered.

        With ``stop_every=N`` the call ends after N finished objects (as ``drawview
        dump --stop-every N``); otherwise it reads to the end of the drawing. Each
        call begins with the read-start item 0x107. Once the drawing has ended,
        returns an empty list without calling the filter.
        """
        n = 0 if stop_every is None else int(stop_every)
        if n < 0:
            raise ValueError("stop_every must be positive")
        items = self._reader.read_call(n)
        return [] if items is None else [Item(*t) for t in items]

    def __iter__(self) -> Iterator[Item]:
        # Every call reads at least a record, so a drawing is given up after more calls
        # than it has bytes, as drawview does.
        limit = self._reader.size * 2 + 16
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
        return self._reader.tell()

    def save(self) -> Position:
        """Saves the reading position between two read calls (tell and saved state)."""
        position, state, charset = self._reader.save()
        return Position(position, state, charset, self)

    def restore(self, saved: Position) -> None:
        """Returns to a position that save() gave in this drawing; reading goes on from it."""
        if not isinstance(saved, Position) or saved.owner is not self:
            raise Error("a saved position goes back only to the drawing that saved it")
        if not self._reader.restore(saved.position, saved.state, saved.charset):
            raise Error("%s: the saved state does not fit this filter" % self.name)


def open(source: Source) -> Drawing:  # noqa: A001 - the package's natural verb
    """Opens a drawing: a path, bytes, or a binary file object (read whole).

    Raises NotADrawing when the filter refuses it, InputError when it cannot be read.
    """
    return Drawing(source)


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
        raise ValueError("format must be svg, png or pdf, not %r" % (fmt,))
    if width is not None and not (1 <= int(width) <= MAX_PIXELS):
        raise ValueError("width must be 1 to %d pixels" % MAX_PIXELS)
    if dpi is not None and not (1.0 <= float(dpi) <= 20000.0):
        raise ValueError("dpi must be 1 to 20000")
    return fmt, 0 if width is None else int(width), 0.0 if dpi is None else float(dpi)


def format_from_name(path: str) -> Optional[str]:
    """The format an output name's extension gives (svg, png or pdf), if any."""
    ext = os.path.splitext(os.fspath(path))[1].lower().lstrip(".")
    return ext if ext in FORMATS else None


def render_outcome(source: Source, fmt: str = "png", width: Optional[int] = None,
                   dpi: Optional[float] = None, path: Optional[str] = None,
                   write_partial: bool = True) -> RenderOutcome:
    """Renders without raising for the drawing's own faults: the outcome says what happened."""
    fmt, w, d = _check_options(fmt, width, dpi)
    filter_path()
    outcome, data, notes, error, bytes_in, bytes_out = _native.render(
        _native_source(source), fmt, w, d, path, write_partial)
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
        raise ValueError("cannot tell the format of %s (use .svg, .png or .pdf, or format=)"
                         % path)
    outcome = render_outcome(source, fmt, width, dpi, path, write_partial=not strict)
    _finish(outcome, _name(source), strict)
    return outcome.bytes_out
