"""Exceptions raised for the library's failure results."""

import builtins
import ctypes
import errno as _errno
import os


def error_text(code):
    """The system's text for an error code of KQ_GetLastError."""
    if not code:
        return "no system error recorded"
    if os.name == "nt":
        return ctypes.FormatError(code).strip()
    return os.strerror(code)


class Error(Exception):
    """A library call failed.

    ``operation`` names the call (``"put plu"``, ``"connect"``), ``address``
    the scale (``"127.0.0.1:33581"``, or the script files of a script link),
    ``code`` the system error code the library recorded for the calling
    thread (an errno value; 0 when it recorded none) and ``text`` its
    description. The library keeps the last socket error of each thread and
    successful calls do not clear it, so after a failure that involved no
    socket call (a scale that answered out of order) the code may be older
    than the failure.
    """

    def __init__(self, operation, address=None, code=0, text=None):
        self.operation = operation
        self.address = address
        self.code = code
        self.text = text if text is not None else error_text(code)
        where = " %s" % address if address else ""
        self.message = "%s%s failed: %s (error %d)" % (operation, where, self.text, code)
        super().__init__(self.message)

    def __str__(self):
        return self.message

    def __reduce__(self):
        return (type(self), (self.operation, self.address, self.code, self.text))


class ConnectError(Error, builtins.ConnectionError):
    """No connection could be made, or the scale went away during a call."""

    def __init__(self, operation, address=None, code=0, text=None):
        Error.__init__(self, operation, address, code, text)
        self.errno = code
        self.strerror = self.text


class TimeoutError(ConnectError, builtins.TimeoutError):  # noqa: A001
    """The scale did not answer, or did not take bytes, within the time-out."""


class LinkBusyError(Error):
    """The link is in use by another thread.

    The library allows one thread per link at a time; a second caller would
    interleave its lines with the first one's on the same socket, so it is
    refused instead of being queued.
    """

    def __init__(self, operation, address=None):
        Error.__init__(self, operation, address, _errno.EBUSY,
                       "the link is in use by another thread")


TIMEOUT_CODES = {_errno.ETIMEDOUT, 10060}  # 10060: WSAETIMEDOUT
