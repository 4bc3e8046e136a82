"""One table transfer on many scales at once, through the library's window
variants: one worker thread per scale inside the library, progress reported
to a Python callback on the calling thread, a result per scale."""

import concurrent.futures
import dataclasses
import errno as _errno

from . import _convert as cv
from . import scale as sc
from ._library import ProgressHandler, load
from .errors import (ConnectError, Error, LinkBusyError, RecordError, TimeoutError,
                     TIMEOUT_CODES, VerifyError)
from .tables import TABLES, table as find_table

CAPTION, CELL, FINISHED = 1, 2, 3
_KINDS = {CAPTION: "caption", CELL: "cell", FINISHED: "finished"}


@dataclasses.dataclass
class ProgressEvent:
    """kind is "caption", "cell" or "finished"; row and column count from 0
    (columns: 0 address, 1 name, 2 progress), -1 when the event has none;
    address is the row's scale."""
    kind: str
    row: int
    column: int
    text: str
    address: str = None


@dataclasses.dataclass
class Result:
    """The outcome on one scale: ok, or the error; records for get_many."""
    address: str
    ok: bool
    error: Exception = None
    records: list = None

    def __bool__(self):
        return self.ok


def _open_all(scales, connect_options):
    """Scale objects as given, addresses connected here (in parallel, since
    an unreachable scale costs a whole connect time-out)."""
    entries = []
    for s in scales:
        if isinstance(s, sc.Scale):
            entries.append([s, False, None])
        elif isinstance(s, str):
            entries.append([s, True, None])
        else:
            raise ValueError("a scale is a vantrel.Scale or an address text, not %s" % type(s).__name__)
    to_open = [e for e in entries if e[1]]
    if to_open:
        workers = min(32, len(to_open))
        with concurrent.futures.ThreadPoolExecutor(workers) as pool:
            futures = {pool.submit(sc.connect, e[0], **connect_options): e for e in to_open}
            for future, e in futures.items():
                try:
                    e[0] = future.result()
                except Error as error:
                    e[2] = Result(e[0], False, error)
    return entries


def _close_opened(entries):
    opened = [e[0] for e in entries if e[1] and e[2] is None]
    if not opened:
        return
    with concurrent.futures.ThreadPoolExecutor(min(32, len(opened))) as pool:
        list(pool.map(lambda s: s.close(), opened))


def _device_failure(lib, index, scale, operation):
    code = lib.KQ_GetDeviceError(index) if hasattr(lib, "KQ_GetDeviceError") else 0
    if code in TIMEOUT_CODES:
        return TimeoutError(operation, scale.address, code)
    if not lib.KQ_IsConnected(scale._handle):
        return ConnectError(operation, scale.address, code,
                            "the scale closed the link" if not code else None)
    if code in (_errno.ECONNREFUSED, _errno.ECONNRESET, _errno.EPIPE, _errno.ENOTCONN):
        return ConnectError(operation, scale.address, code)
    return Error(operation, scale.address, code,
                 None if code else "the scale's answer did not complete the transfer")


def _run(scales, table, window_name, window_args, progress, connect_options, built=None,
         read_back=False, verify=False):
    lib = load()
    entries = _open_all(scales, connect_options or {})
    held = []
    try:
        for e in entries:
            if e[2] is None and not e[1]:
                if not e[0]._busy.acquire(blocking=False):
                    raise LinkBusyError(window_name, e[0].address)
                held.append(e[0])
                if not e[0]._handle:
                    e[2] = Result(e[0].address, False, Error(window_name, e[0].address, 0,
                                                             "the link is closed"))
        live = [e for e in entries if e[2] is None]
        with sc.stores_lock:
            if live:
                _window_run(lib, table, live, window_name, window_args, progress, built)
            if verify:
                _verify_run(lib, table, [e for e in live if e[2].ok], built)
        if read_back:
            for e in live:
                if e[2] is not None and e[0]._handle:
                    _read_back(lib, table, e)
        return [e[2] for e in entries]
    finally:
        for s in held:
            s._busy.release()
        _close_opened(entries)


def _read_back(lib, table, e):
    # A failed scale keeps what had arrived before the failure.
    what = "get %s %s" % (table.name, e[0].address)
    try:
        e[2].records = sc.walk(lib, e[0]._handle, table, e[0].encoding, what) \
            if lib.KQ_IsConnected(e[0]._handle) else []
    except RecordError as error:
        # This scale's texts are not in its encoding; the others' still count.
        e[2] = Result(e[0].address, False, error, [])


def _verify_run(lib, table, passed, built):
    """Reads the table back from the scales that took it, all at once, and
    fails each one that holds something else."""
    if not passed:
        return
    operation = "verify %s" % table.name
    reads = [[e[0], False, None] for e in passed]
    _window_run(lib, table, reads, "KQ_Get%s_Window" % table.stem, (-1, None, 1), None, None,
                operation)
    for e, read in zip(passed, reads):
        scale = e[0]
        if not read[2].ok:
            e[2] = Result(scale.address, False, read[2].error)
            continue
        found = sc.held_differences(table, built, sc.walk_packed(lib, scale._handle, table),
                                    scale.encoding)
        if found:
            e[2] = Result(scale.address, False,
                          VerifyError(operation, scale.address, table.name, built.key.label,
                                      found))


def _window_run(lib, table, live, window_name, window_args, progress, built, operation=None):
    operation = operation or window_name
    if lib.KQ_DeviceCount() != 0:
        raise Error(window_name, None, _errno.EBUSY,
                    "the library's device list is in use (KQ_AddDevice was called elsewhere)")
    rows = []
    for e in live:
        if lib.KQ_AddDevice(e[0]._handle):
            rows.append(e)
        else:
            e[2] = Result(e[0].address, False, ConnectError(operation, e[0].address,
                                                            lib.KQ_GetLastError(),
                                                            "the link is no longer open"))
    if not rows:
        return
    cells = {}
    raised = []

    def handler(user, event, row, column, text):
        decoded = text.decode("utf-8", errors="replace") if text is not None else None
        if event == CELL:
            cells[(row, column)] = decoded
        if progress is None or raised:
            return
        address = rows[row][0].address if 0 <= row < len(rows) else None
        try:
            progress(ProgressEvent(_KINDS.get(event, str(event)), row, column, decoded, address))
        except BaseException as error:  # re-raised once the run is over
            raised.append(error)

    callback = ProgressHandler(handler)
    try:
        if built is not None:
            sc.stage(table, built)
        lib.KQ_SetProgressHandler(callback, None)
        try:
            getattr(lib, window_name)(*window_args)
        finally:
            lib.KQ_SetProgressHandler(ProgressHandler(), None)
        have_results = hasattr(lib, "KQ_GetDeviceResult")
        for index, e in enumerate(rows):
            if have_results:
                ok = lib.KQ_GetDeviceResult(index) > 0
            else:
                ok = (cells.get((index, 2)) or "").endswith("Done")
            e[2] = Result(e[0].address, ok,
                          None if ok else _device_failure(lib, index, e[0], operation))
    finally:
        # The links go back to their owners; the list stays empty for the next run.
        lib.KQ_ResetDevice()
    if raised:
        raise raised[0]


def _window_table(table, put):
    t = find_table(table)
    ok = t.window_put if put else t.window_get
    if not ok:
        have = [n for n, x in TABLES.items() if (x.window_put if put else x.window_get)]
        raise ValueError("%s_many has no %s table; it has %s"
                         % ("put" if put else "get", t.name, ", ".join(have)))
    return t


def put_many(scales, table, items, *, progress=None, encoding="gbk", connect_options=None,
             verify=False):
    """Sends items to every scale at once. scales are vantrel.Scale objects
    (left open) or address texts (connected here with connect_options and
    closed afterwards). Returns one Result per scale, in order; raises only
    for bad input (before anything is sent) or a progress callback's error.

    verify=True then reads the table back from every scale that took it, all
    at once, and a scale that holds a record otherwise than it was sent
    fails with a VerifyError.
    """
    t = _window_table(table, put=True)
    if verify:
        sc.check_verifiable(t)
    scales = list(scales)
    built = sc.build_records(t, items, sc._check_encoding(encoding))
    name = "KQ_Set%s_Window" % t.stem
    options = {"encoding": encoding, **(connect_options or {})}
    return _run(scales, t, name, (None, 1), progress, options, built=built, verify=verify)


def get_many(scales, table, n=-1, *, clear=False, progress=None, connect_options=None):
    """Reads the table from every scale at once; each Result carries the
    records read from its scale (decoded with the scale's encoding)."""
    t = _window_table(table, put=False)
    n = cv.check_int(n, "n")
    scales = list(scales)
    if clear:
        if t.kind not in ("ts1", "report"):
            raise ValueError("clear=True reads and clears ts1 and report only")
        name, args = "KQ_Get%s_Clear_Window" % t.stem, (None, 1)
    else:
        name, args = "KQ_Get%s_Window" % t.stem, (n, None, 1)
    return _run(scales, t, name, args, progress, connect_options, read_back=True)
