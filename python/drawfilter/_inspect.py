"""check(), info() and text(): what a drawing is, read without rendering it, as drawview says it."""

from __future__ import annotations

from typing import List, NamedTuple, Optional

from . import _native
from ._api import Source, _name, _native_source, filter_path
from ._errors import InputError

_VERDICTS = {_native.ReadStatus.OK: "whole", _native.ReadStatus.DAMAGED: "damaged",
             _native.ReadStatus.NOT_A_DRAWING: "not-a-drawing",
             _native.ReadStatus.FAILED: "failed"}


class Verdict(NamedTuple):
    """The verdict of ``drawview check``: "whole", "damaged", "not-a-drawing" or "failed"."""
    verdict: str
    reason: Optional[str]  # None for a whole drawing

    @property
    def whole(self) -> bool:
        return self.verdict == "whole"


def _inspect(source: Source, what: str):
    filter_path()
    name = _name(source)
    status, reason, value = _native.inspect(_native_source(source, name), what, name)
    return Verdict(_VERDICTS[status], reason or None), value


def check(source: Source) -> Verdict:
    """Reads the drawing without rendering it and says whether it is whole.

    A damaged drawing (cut short, say), a file that is not a drawing and one that cannot
    be read are verdicts, not errors: ``check("a.sgf").whole`` answers the question.
    """
    return _inspect(source, "check")[0]


def info(source: Source) -> dict:
    """The record of ``drawview info --json``, as a dict equal to the one json.loads gives."""
    return _inspect(source, "info")[1]


def text(source: Source) -> List[dict]:
    """The drawing's strings in drawing order, each as ``drawview text --json`` gives it
    (text, at, font, height, angle, block).

    Of a damaged drawing the strings of its whole records; a file that is not a drawing or
    cannot be read raises InputError.
    """
    verdict, strings = _inspect(source, "text")
    if verdict.verdict in ("not-a-drawing", "failed"):
        raise InputError("%s: %s" % (_name(source), verdict.reason))
    return strings
