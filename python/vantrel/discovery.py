"""Finding scales: UDP broadcast search and scales that call in over TCP."""

import ctypes
import errno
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


class listen:
    """Listens on port for scales that call in; iterating yields a Scale for
    each one until none has called for wait seconds. Listening starts at once
    (a port that cannot be taken raises here) and stops when the iteration
    ends or the with block is left. The library has one listener."""

    def __init__(self, port, wait=10.0, *, buffer_size=65536, encoding="gbk", deadline=None):
        self._wait_ms = sc._ms(wait, "wait", allow_none=False)
        self._deadline_ms = sc._ms(deadline, "deadline")
        self._buffer_size = buffer_size
        self._encoding = sc._check_encoding(encoding)
        self.port = cv.check_int(port, "port")
        if not _tcp_lock.acquire(blocking=False):
            raise Error("listen", None, errno.EBUSY,
                        "another listen() is running; the library has one listener")
        lib = load()
        if not lib.KQ_FindDeviceTCP(self.port):
            _tcp_lock.release()
            raise Error("listen", "port %d" % self.port, lib.KQ_GetLastError())
        self._listening = True

    def __iter__(self):
        lib = load()
        try:
            while self._listening:
                handle = lib.KQ_FindNextDeviceTCP(self._wait_ms, 0, self._buffer_size, 0)
                if not handle:
                    return
                scale = sc.Scale(handle, "caller on port %d" % self.port, self._encoding,
                                 self._deadline_ms)
                scale.address = scale.peer_name or scale.address
                yield scale
        finally:
            self.close()

    def close(self):
        if self._listening:
            self._listening = False
            load().KQ_EndFindDeviceTCP()
            _tcp_lock.release()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
