"""The library's trace (the flow-controlled mode's diagnostic lines, which
the library would print on standard output) goes to the logging logger
"vantrel.trace" at DEBUG from the library's first load on, so a program
sees it only when it asks for it; set_trace() sends it to a callback
instead."""

import logging
import threading

from . import _library

logger = logging.getLogger("vantrel.trace")
logging.getLogger("vantrel").addHandler(logging.NullHandler())

_lock = threading.Lock()
# Every handler given to the library stays alive: a worker thread may be
# inside the one just replaced.
_handlers = []


def _text(line):
    return line.decode("utf-8", errors="backslashreplace") if line else ""


def _to_logging(user, line):
    try:
        if logger.isEnabledFor(logging.DEBUG):
            logger.debug("%s", _text(line))
    except Exception:  # noqa: BLE001 -- nothing may unwind into the library
        pass


def route(lib, callback=None):
    """Gives the library's trace to callback(line), or to the logger for None."""
    if callback is None:
        forward = _to_logging
    else:
        def forward(user, line):
            try:
                callback(_text(line))
            except Exception:  # noqa: BLE001 -- nothing may unwind into the library
                pass
    with _lock:
        handler = _library.TraceHandler(forward)
        _handlers.append(handler)
        lib.KQ_SetTraceHandler(handler, None)


def _on_load(lib):
    # A library from before the trace handler keeps printing its own way.
    if hasattr(lib, "KQ_SetTraceHandler"):
        route(lib)


_library.ON_LOAD.append(_on_load)
