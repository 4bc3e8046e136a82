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


class RecordError(ValueError):
    """A record the wire cannot carry, or that cannot be right, refused
    before anything is sent; on a read, a scale's text that does not decode
    in the link's encoding.

    ``index`` is the item's position in the call (None for a single value),
    ``field`` the field's name (None when the whole item is at fault) and
    ``reason`` what is wrong; ``str()`` gives all three with the operation.
    """

    def __init__(self, what, index, field, reason):
        self.what = what
        self.index = index
        self.field = field
        self.reason = reason
        where = what
        if index is not None:
            where += " item %d" % index
        if field is not None:
            where += ("." if index is not None else " ") + field
        super().__init__("%s: %s" % (where, reason))

    def __reduce__(self):
        return (type(self), (self.what, self.index, self.field, self.reason))


class Difference:
    """One field a scale holds otherwise than it was sent: the record's key
    value, the field's name (None when the scale has no record of that key)
    and both values as the wire carries them."""

    __slots__ = ("key", "field", "sent", "held")

    def __init__(self, key, field, sent, held):
        self.key, self.field, self.sent, self.held = key, field, sent, held

    def __repr__(self):
        return "Difference(key=%r, field=%r, sent=%r, held=%r)" % (
            self.key, self.field, self.sent, self.held)

    def __eq__(self, other):
        return isinstance(other, Difference) and (
            (self.key, self.field, self.sent, self.held)
            == (other.key, other.field, other.sent, other.held))

    def describe(self, key_name):
        if self.field is None:
            return "%s %r is not on the scale" % (key_name, self.key)
        return "%s %r, %s: sent %r, the scale holds %r" % (
            key_name, self.key, self.field, self.sent, self.held)


class VerifyError(Error):
    """A scale took a download but does not hold what was sent.

    ``address`` names the scale, ``table`` the table, ``key`` the name of
    its key field and ``differences`` every record and field that differs
    (a ``vantrel.Difference`` each, the first also in the message).
    """

    def __init__(self, operation, address, table, key, differences):
        self.table = table
        self.key = key
        self.differences = list(differences)
        first = self.differences[0].describe(key) if self.differences else "no difference"
        more = len(self.differences) - 1
        text = first + (" (and %d more difference%s)" % (more, "s" if more > 1 else "")
                        if more > 0 else "")
        Error.__init__(self, operation, address, 0, text)
        self.message = "%s %s: the scale does not hold what was sent: %s" % (
            operation, address, text)
        self.args = (self.message,)

    def __reduce__(self):
        return (type(self), (self.operation, self.address, self.table, self.key,
                             self.differences))


TIMEOUT_CODES = {_errno.ETIMEDOUT, 10060}  # 10060: WSAETIMEDOUT
