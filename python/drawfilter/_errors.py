"""The exceptions and the warning that drawfilter raises."""


class Error(Exception):
    """The base of every error drawfilter raises about a drawing, its input or its output."""


class NotADrawing(Error):
    """The filter refused the file: it is not a drawing of this format."""


class RenderError(Error):
    """The drawing could not be rendered (a refused page size, a drawing with no header, ...)."""


class DrawnInPart(RenderError):
    """Raised with ``strict=True`` when the renderer drew only part of the drawing.

    ``data`` holds the bytes that were drawn (``None`` for the path form, which then
    writes nothing), ``notes`` what the renderer said about it.
    """

    def __init__(self, message, data=None, notes=()):
        super().__init__(message)
        self.data = data
        self.notes = list(notes)


class DamagedDrawing(Error):
    """Raised with ``strict=True`` for a damaged drawing (cut short, say).

    ``reason`` says what is damaged, as ``drawview check`` says it; ``data`` holds what
    came before the damage, rendered or read (``None`` where nothing is returned),
    ``notes`` what the renderer said beside it.
    """

    def __init__(self, message, data=None, notes=(), reason=""):
        super().__init__(message)
        self.data = data
        self.notes = list(notes)
        self.reason = reason


class InputError(Error, OSError):
    """The input could not be read (a missing file, an unreadable one, one too large)."""


class OutputError(Error, OSError):
    """The output could not be written."""


class DrawnInPartWarning(UserWarning):
    """Warned when the renderer drew only part of a drawing and the bytes are returned."""


class DamagedDrawingWarning(UserWarning):
    """Warned when a drawing is damaged and what came before the damage is returned."""
