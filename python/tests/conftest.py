"""Shared fixtures: the build's library and simulator, scratch files, and a
small scripted scale for the thread tests."""

import os
import re
import socket
import sys
import threading

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))

# Without the build's own paths (CTest passes them), a build folder beside
# the sources is used.
os.environ.setdefault("VANTREL_LIBRARY", os.path.join(SOURCE, "build", "libvantrel.so.1"))
os.environ.setdefault("VANTREL_SIM", os.path.join(os.path.dirname(os.environ["VANTREL_LIBRARY"]),
                                                  "vantrel-sim"))

# The package beside the tests, unless an installed one is asked for.
if not os.environ.get("VANTREL_TEST_INSTALLED"):
    sys.path.insert(0, os.path.dirname(HERE))

import vantrel  # noqa: E402


@pytest.fixture
def sim(tmp_path):
    """A started simulator with a log; sim.received() lists the lines it got."""
    started = []

    def start(count=1, **options):
        options.setdefault("log", tmp_path / ("sim%d.log" % len(started)))
        s = vantrel.sim.Simulator(count=count, **options).start()
        s.log = options["log"]
        s.received = lambda: received(s.log)
        started.append(s)
        return s

    yield start
    for s in started:
        assert s.stop() == 0


_ENTRY = re.compile(rb"^(?:scale \d+ )?\S+ \d+ ([<>-]) (.*)$", re.S)
_ESCAPE = re.compile(rb"\\(x[0-9a-f]{2}|.)")
_PLAIN = {b"t": b"\t", b"r": b"\r", b"n": b"\n", b"\\": b"\\"}


def received(log_path):
    """The lines the simulator received, as bytes, in order."""
    out = []
    with open(log_path, "rb") as f:
        for entry in f.read().splitlines():
            # "conn 3 < text" ("scale 2 conn 3 < text" with several scales):
            # the connection, the direction, the line
            m = _ENTRY.match(entry)
            if m and m.group(1) == b"<":
                out.append(_ESCAPE.sub(
                    lambda e: _PLAIN.get(e.group(1)) or bytes([int(e.group(1)[1:], 16)]), m.group(2)))
    return out


def closed_port():
    """A loopback port with nobody listening (connections are refused)."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class ScriptedScale:
    """A scale on loopback that answers every upload with its END line and
    lets a test decide when the PLU upload is answered (hold). It records
    every line it receives."""

    def __init__(self, hold):
        self.hold = hold              # hold(conn_index) waits before the PLU answer
        self.lines = []
        self.plu_requested = threading.Event()
        self._server = socket.socket()
        self._server.bind(("127.0.0.1", 0))
        self._server.listen(8)
        self._server.settimeout(10)
        self.address = "127.0.0.1:%d" % self._server.getsockname()[1]
        self._threads = []
        self._accepting = threading.Thread(target=self._accept, daemon=True)
        self._accepting.start()

    def _accept(self):
        index = 0
        while True:
            try:
                conn, _ = self._server.accept()
            except OSError:
                return
            t = threading.Thread(target=self._serve, args=(conn, index), daemon=True)
            index += 1
            t.start()
            self._threads.append(t)

    def _serve(self, conn, index):
        conn.settimeout(10)
        pending = b""
        with conn:
            while True:
                try:
                    data = conn.recv(4096)
                except OSError:
                    return
                if not data:
                    return
                pending += data
                while b"\r\n" in pending:
                    line, pending = pending.split(b"\r\n", 1)
                    self.lines.append(line)
                    fields = line.split(b"\t")
                    if fields[0] != b"UPL" or fields[1] == b"END":
                        continue
                    answer = b""
                    if fields[1] == b"PLU":
                        self.plu_requested.set()
                        self.hold(index)
                        answer = b"PLU\t%d\t\r\n" % (index + 1)
                    conn.sendall(answer + b"END\t" + fields[1] + b"\t\r\n")

    def close(self):
        # Shutting the listening socket down wakes the blocked accept.
        try:
            self._server.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self._server.close()
        self._accepting.join(10)
        for t in self._threads:
            t.join(10)
