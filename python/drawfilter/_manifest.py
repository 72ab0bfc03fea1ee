"""The batch conversion's manifest output: whole lines, each write checked, so that a full
disk or a closed pipe stops the batch with one message and leaves no torn line behind."""

from __future__ import annotations

import errno
import os
import stat


class ManifestError(Exception):
    """A manifest line could not be written; the message says where and why."""


def _reason(e: OSError) -> str:
    if e.errno == errno.EPIPE:
        return "the reader closed the pipe"
    return os.strerror(e.errno) if e.errno else str(e)


class Manifest:
    """Appends JSON Lines to a file, or writes them to standard output.

    Each line goes out by the file descriptor at once, not through a buffer that a later
    flush (at exit, say) would fail on. When a write fails, a regular file is cut back to
    the end of its last whole line.
    """

    def __init__(self, path=None):
        self.name = path or "standard output"
        self.owned = path is not None
        if path is None:
            self.fd = 1
        else:
            try:
                self.fd = os.open(path, os.O_WRONLY | os.O_APPEND | os.O_CREAT | os.O_CLOEXEC,
                                  0o666)
            except OSError as e:
                raise ManifestError("cannot open the manifest %s: %s" % (path, _reason(e)))
        try:
            self.regular = stat.S_ISREG(os.fstat(self.fd).st_mode)
        except OSError as e:  # standard output closed before the start
            raise ManifestError("cannot write the manifest to %s: %s" % (self.name, _reason(e)))
        if self.regular:
            self._end_torn_line()

    def _end_torn_line(self):
        # A run stopped mid-line leaves a torn last line: the next line must not be glued
        # to it, or a whole line would be lost with the torn one.
        size = os.fstat(self.fd).st_size
        if not size:
            return
        try:
            with open(self.name, "rb") as f:
                f.seek(size - 1)
                torn = f.read(1) != b"\n"
        except OSError:
            return  # a manifest it may only append to: nothing to be done about a torn end
        if torn:
            self.write("")

    def write(self, text: str):
        data = text.encode("utf-8")
        if not data.endswith(b"\n"):
            data += b"\n"
        start = os.fstat(self.fd).st_size if self.regular else 0
        view = memoryview(data)
        try:
            while view:
                view = view[os.write(self.fd, view):]
        except OSError as e:
            if self.regular:
                try:
                    os.ftruncate(self.fd, start)
                except OSError:
                    pass
            raise ManifestError("cannot write the manifest to %s: %s" % (self.name, _reason(e)))

    def close(self):
        if self.owned and self.fd >= 0:
            os.close(self.fd)
        self.fd = -1

    def abandon(self):
        """After a failed write to standard output: later writes there (Python's own flush
        at exit among them) go nowhere, instead of failing again."""
        if not self.owned:
            null = os.open(os.devnull, os.O_WRONLY)
            os.dup2(null, 1)
            os.close(null)
