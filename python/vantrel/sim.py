"""The scale simulator as a context manager, for testing code that talks to
scales without having one.

    with vantrel.sim.Simulator(count=3, log="sim.log") as sim:
        with vantrel.connect(sim.addresses[0]) as scale:
            scale.put("plu", [{"Number": 1, "Price": 19.99}])

Options become the simulator's command-line options: delay_ms=50 is
--delay-ms 50, garbage=True is --garbage. The simulator listens on free
loopback ports and is stopped by its process id on exit.
"""

import os
import queue
import shutil
import subprocess
import tempfile
import threading
import time

from . import _library

ENV_SIM = "VANTREL_SIM"
_NAME = "vantrel-sim.exe" if os.name == "nt" else "vantrel-sim"


def find_simulator():
    override = os.environ.get(ENV_SIM)
    if override:
        return override
    # A build folder keeps the simulator next to the library.
    for path in _library.candidate_paths():
        if os.path.isabs(path):
            beside = os.path.join(os.path.dirname(path), _NAME)
            if os.path.exists(beside):
                return beside
    found = shutil.which(_NAME)
    if found:
        return found
    raise FileNotFoundError("vantrel-sim was not found; set %s to its path" % ENV_SIM)


class Simulator:
    def __init__(self, count=1, *, host="127.0.0.1", path=None, start_timeout=10.0, **options):
        self.count = count
        self.host = host
        self.path = path
        self.start_timeout = start_timeout
        self.options = options
        self.addresses = []
        self.udp_address = None
        self.process = None
        self._stderr = None

    @property
    def address(self):
        return self.addresses[0]

    @property
    def pid(self):
        return self.process.pid if self.process else None

    def _arguments(self):
        listen = "[%s]:0" % self.host if ":" in self.host else "%s:0" % self.host
        args = [self.path or find_simulator(), "--listen", listen, "--count", str(self.count)]
        for key, value in self.options.items():
            flag = "--" + key.replace("_", "-")
            if value is True:
                args.append(flag)
            elif value is not None and value is not False:
                args += [flag, os.fspath(value) if isinstance(value, os.PathLike) else str(value)]
        return args

    def start(self):
        if self.process:
            return self
        self._stderr = tempfile.TemporaryFile()
        self.process = subprocess.Popen(self._arguments(), stdin=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE, stderr=self._stderr)
        lines = queue.Queue()

        def read():
            # Keeps draining after start so that the simulator never blocks
            # on a full pipe.
            for raw in self.process.stdout:
                lines.put(raw.decode("utf-8", errors="replace").strip())
            lines.put(None)

        threading.Thread(target=read, daemon=True).start()
        deadline = time.monotonic() + self.start_timeout
        try:
            while True:
                left = deadline - time.monotonic()
                if left <= 0:
                    raise RuntimeError("vantrel-sim did not report ready within %.1f s"
                                       % self.start_timeout)
                try:
                    line = lines.get(timeout=left)
                except queue.Empty:
                    continue
                if line is None:
                    raise RuntimeError("vantrel-sim ended at start: %s" % self._error_text())
                if line.startswith("listening on "):
                    self.addresses.append(line[len("listening on "):])
                elif line.startswith("udp listening on "):
                    self.udp_address = line[len("udp listening on "):]
                elif line == "ready":
                    break
        except BaseException:
            self.stop()
            raise
        return self

    def _error_text(self):
        self._stderr.seek(0)
        return self._stderr.read().decode("utf-8", errors="replace").strip() or "(no output)"

    def stop(self, timeout=5.0):
        """Stops the simulator (SIGTERM, then SIGKILL after timeout). Its exit code."""
        process, self.process = self.process, None
        if process is None:
            return None
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(timeout)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait(timeout)
        process.stdout.close()
        self._stderr.close()
        return process.returncode

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()
