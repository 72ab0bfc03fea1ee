"""drawfilter: Structured Graphics Format drawings from Python.

Three calls:

    drawing = drawfilter.open(source)       # a path, bytes or a binary file object
    for item in drawing: ...                # items: call, code, name, fields, payload
    data = drawfilter.render(source, "svg") # the bytes drawview render writes
    drawfilter.render_to(source, "out.png") # the same, written to a file
    drawfilter.check(source).whole          # drawview check, info and text

and a batch conversion on a Dask cluster: ``python3 -m drawfilter convert --help``.

Drawings are read through the filter library (libdrawfilter.so.1) and drawn by
drawview's own renderer, compiled into the native module; the filter's work and the
drawing run without the GIL. Errors are drawfilter.Error and its kinds.
"""

from ._api import (FORMATS, Drawing, Header, Item, Position, filter_path, format_from_name,
                   open, render, render_to)
from ._inspect import Verdict, check, info, text
from ._errors import (DamagedDrawing, DamagedDrawingWarning, DrawnInPart, DrawnInPartWarning,
                      Error, InputError, NotADrawing, OutputError, RenderError)

__version__ = "1.1.0"

__all__ = [
    "open", "render", "render_to", "check", "info", "text", "Verdict", "Drawing", "Item",
    "Header", "Position", "FORMATS",
    "filter_path", "format_from_name", "Error", "NotADrawing", "RenderError", "DrawnInPart",
    "InputError", "OutputError", "DrawnInPartWarning", "DamagedDrawing", "DamagedDrawingWarning",
]
