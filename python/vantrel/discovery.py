"""Finding scales: UDP broadcast search and scales that call in over TCP."""

import ctypes
import threading

from . import _convert as cv
from . import scale as sc
from ._library import load
from .errors import Error

QUERY_PORT = 33583
_tcp_lock = threading.Lock()


def discover(wait=3.0, *, port=QUERY_PORT, local_port=0):
    """Broadcasts the search query and returns the "address:port" texts of
    the scales that answered, each once, in byte-wise order. wait is the
    quiet time after the last answer before the search ends."""
    wait_ms = sc._ms(wait, "wait", allow_none=False)
    cv.check_int(port, "port")
    cv.check_int(local_port, "local_port")
    lib = load()
    with sc.stores_lock:
        # 0 is both "nobody answered" and "the search could not start";
        # either way there is nothing to walk.
        count = lib.KQ_FindDeviceUDP(port, local_port, wait_ms)
        found = []
        lib.KQ_FindFirstDeviceUDP()
        buf = ctypes.create_string_buffer(64)
        for _ in range(max(count, 0)):
            if not lib.KQ_FindNextDeviceUDP(buf, 63):
                break
            found.append(buf.value.decode("ascii", errors="replace"))
    return found


def listen(port, wait=10.0, *, buffer_size=65536, encoding="gbk"):
    """Yields a Scale for each scale that calls in on port, until none has
    called for wait seconds; stops listening when the loop ends."""
    wait_ms = sc._ms(wait, "wait", allow_none=False)
    cv.check_int(port, "port")
    lib = load()
    if not _tcp_lock.acquire(blocking=False):
        raise Error("listen", None, 16, "another listen() is running; the library has one listener")
    try:
        if not lib.KQ_FindDeviceTCP(port):
            raise Error("listen", "port %d" % port, lib.KQ_GetLastError())
        try:
            while True:
                handle = lib.KQ_FindNextDeviceTCP(wait_ms, 0, buffer_size, 0)
                if not handle:
                    return
                scale = sc.Scale(handle, None, sc._check_encoding(encoding))
                scale.address = scale.peer_name or "caller"
                yield scale
        finally:
            lib.KQ_EndFindDeviceTCP()
    finally:
        _tcp_lock.release()
