"""vantrel: talk to networked label-printing price scales from Python.

    import vantrel
    with vantrel.connect("192.168.1.101", timeout=1.0) as scale:
        scale.put("plu", [{"Number": 1, "Name": "Apples", "Price": 19.99}])
        items = scale.get("plu")

Failures raise vantrel.Error (vantrel.ConnectError and vantrel.TimeoutError
for connections that fail or time out, vantrel.VerifyError for a scale that
does not hold what put(..., verify=True) sent), carrying the operation, the
scale's address and the system error code. Items the wire cannot carry are
refused before anything is sent with vantrel.RecordError (a ValueError)
naming the item, the field and the reason. Texts are str in the scale's
code page, GBK unless a link is given another encoding. vantrel.raw holds
the C functions as they are and vantrel.records their record structures.

The library's trace goes to the logging logger "vantrel.trace" at DEBUG
(silent unless configured); set_trace() takes it instead.

Threads: a link is used by one thread at a time, and a second thread that
calls while the first is inside a call gets vantrel.LinkBusyError. Different
links may be used from different threads at once; library calls run without
the interpreter lock, so reads from several scales overlap. Sends share the
library's process-wide staging lists and take turns.
"""

from . import _trace, records, sim  # noqa: F401
from ._version import __version__  # noqa: F401
from .discovery import discover, listen  # noqa: F401
from .errors import (ConnectError, Difference, Error, LinkBusyError, RecordError,  # noqa: F401
                     TimeoutError, VerifyError)  # noqa: A004
from .many import ProgressEvent, Result, get_many, put_many  # noqa: F401
from .scale import Scale, connect, load_custom, open_script, open_serial, open_usb  # noqa: F401
from .tables import TABLES  # noqa: F401


def __getattr__(name):
    # vantrel.raw loads the library on first use only, so that importing the
    # package works (and reports clearly) where the library is missing.
    if name == "raw":
        import importlib
        return importlib.import_module(".raw", __name__)
    raise AttributeError("module %r has no attribute %r" % (__name__, name))


def set_trace(callback):
    """Sends the library's trace lines (the flow-controlled mode's
    diagnostics, passwords masked) to callback(line) instead of the logger
    "vantrel.trace", where they go at DEBUG by default; None sends them
    there again. The callback may run on the library's worker threads."""
    from ._library import load
    _trace.route(load(), callback)


def fields(table):
    """The field names of a table's records, in memory order."""
    from ._convert import field_names
    from .tables import table as find_table
    t = find_table(table)
    if t.record is None:
        raise ValueError("the %s table has files, not records" % t.name)
    return field_names(t.record)


def version():
    """The loaded library's "major.minor.patch" (the package's own is
    vantrel.__version__, the header's it was written against)."""
    from ._library import load
    return load().Vantrel_Version().decode("ascii")
