"""One link to one scale, with the library's calls behind Python methods."""

import codecs
import contextlib
import ctypes
import datetime
import ipaddress
import os
import socket
import threading
from collections.abc import Iterable, Mapping

from . import _convert as cv
from . import _fields as fields
from . import _verify as verify
from . import records as r
from ._layout import layout_of
from ._library import FUNCTYPE, load
from .errors import (ConnectError, Error, LinkBusyError, RecordError, TimeoutError,
                     TIMEOUT_CODES, VerifyError, error_text)
from .tables import table as find_table

DEFAULT_PORT = 33581

# The staging lists, the device list and the font, bitmap and custom stores
# are process-wide in the library and unguarded there: whatever fills them
# and sends from them holds this lock, so that two threads putting to two
# scales cannot stage into each other's transfer. Uploads land in the
# link's own lists and do not take it.
stores_lock = threading.RLock()


def _ms(seconds, what, allow_none=True):
    if seconds is None:
        if allow_none:
            return 0
        raise ValueError("%s: a time in seconds is needed" % what)
    try:
        value = float(seconds)
    except (TypeError, ValueError):
        raise ValueError("%s: expected seconds, not %r" % (what, seconds)) from None
    if value < 0:
        raise ValueError("%s: %r seconds is negative" % (what, seconds))
    ms = int(round(value * 1000))
    if ms > 0x7FFFFFFF:
        raise ValueError("%s: %r seconds is too long" % (what, seconds))
    return max(ms, 1) if value > 0 else 0


def _check_encoding(encoding):
    if encoding is None:
        return None
    try:
        return codecs.lookup(encoding).name
    except (LookupError, TypeError):
        raise ValueError("unknown encoding %r" % (encoding,)) from None


def _address_text(address, port=None):
    """"a.b.c.d:port" for the library, which takes no host names."""
    if not isinstance(address, str) or not address:
        raise ValueError("a scale address is a text such as '192.168.1.101' or '192.168.1.101:33581'")
    host, sep, port_text = address.rpartition(":")
    if not sep:
        host, port_text = address, ""
    if port_text:
        if port is not None:
            raise ValueError("%r already names a port" % address)
        try:
            port = int(port_text, 10)
        except ValueError:
            raise ValueError("%r: the port is not a number" % address) from None
    port = DEFAULT_PORT if port is None else port
    if not isinstance(port, int) or not 1 <= port <= 65535:
        raise ValueError("%r: port %r is outside 1..65535" % (address, port))
    try:
        ip = str(ipaddress.IPv4Address(host))
    except ValueError:
        try:
            ip = socket.getaddrinfo(host, None, socket.AF_INET, socket.SOCK_STREAM)[0][4][0]
        except (socket.gaierror, UnicodeError, IndexError) as e:
            raise ConnectError("connect", address, 0, "the name does not resolve (%s)" % e) from None
    return "%s:%d" % (ip, port)


def connect(address, timeout=1.0, *, port=None, connect_timeout=None, buffer_size=65536,
            encoding="gbk", deadline=None):
    """Opens a TCP link to the scale at address ("a.b.c.d" or "a.b.c.d:port").

    timeout bounds every receive and send on the link (None: no bound);
    connect_timeout bounds the connection itself (default: timeout, or 5 s);
    deadline bounds each whole call on the link (see Scale.deadline).
    Raises ConnectError (TimeoutError when the scale did not answer in time).
    """
    deadline_ms = _ms(deadline, "deadline")
    io_ms = _ms(timeout, "timeout")
    if connect_timeout is None:
        connect_timeout = timeout if timeout else 5.0
    conn_ms = _ms(connect_timeout, "connect_timeout")
    if isinstance(buffer_size, bool) or not isinstance(buffer_size, int) or not 1 <= buffer_size <= 0x7FFFFFFF:
        raise ValueError("buffer_size must be a positive integer, not %r" % (buffer_size,))
    encoding = _check_encoding(encoding)
    target = _address_text(address, port)
    lib = load()
    handle = lib.KQ_Connect(target.encode("ascii"), conn_ms, io_ms, 0, buffer_size, 0)
    if not handle:
        code = lib.KQ_GetLastError()
        cls = TimeoutError if code in TIMEOUT_CODES else ConnectError
        raise cls("connect", target, code)
    return Scale(handle, target, encoding, deadline_ms)


def open_serial(port, baud_rate=9600, *, stop_bits=0, parity=0, byte_size=8, read_timeout=1.0,
                write_timeout=1.0, encoding="gbk", deadline=None):
    """Opens a serial link: port is a number (1 is the first port) or a device path."""
    deadline_ms = _ms(deadline, "deadline")
    if isinstance(port, bool) or not isinstance(port, (int, str, os.PathLike)):
        raise ValueError("port is a port number or a device path, not %r" % (port,))
    for name, value in (("baud_rate", baud_rate), ("stop_bits", stop_bits),
                        ("parity", parity), ("byte_size", byte_size)):
        cv.check_int(value, name)
    args = (baud_rate, stop_bits, parity, byte_size, _ms(read_timeout, "read_timeout"),
            _ms(write_timeout, "write_timeout"), 4096, 4096)
    encoding = _check_encoding(encoding)
    lib = load()
    if isinstance(port, int):
        handle, where = lib.KQ_OpenSerialPort(port, *args), "serial port %d" % port
    else:
        handle, where = lib.KQ_OpenSerialDevice(os.fsencode(port), *args), os.fsdecode(port)
    if not handle:
        raise ConnectError("open serial", where, ctypes.get_errno() or 0)
    return Scale(handle, where, encoding, deadline_ms)


def open_usb(vendor_id, product_id, *, in_endpoint=1, out_endpoint=1, timeout=1.0,
             buffer_size=64, encoding="gbk", deadline=None):
    """Opens a USB link on the bulk endpoints of the device vendor_id:product_id."""
    deadline_ms = _ms(deadline, "deadline")
    for name, value in (("vendor_id", vendor_id), ("product_id", product_id),
                        ("in_endpoint", in_endpoint), ("out_endpoint", out_endpoint)):
        cv.check_int(value, name)
    if isinstance(buffer_size, bool) or not isinstance(buffer_size, int) or buffer_size < 1:
        raise ValueError("buffer_size must be a positive integer, not %r" % (buffer_size,))
    encoding = _check_encoding(encoding)
    lib = load()
    handle = lib.KQ_OpenUsb(vendor_id, product_id, in_endpoint, out_endpoint,
                            _ms(timeout, "timeout"), buffer_size)
    where = "usb %04x:%04x" % (vendor_id & 0xFFFF, product_id & 0xFFFF)
    if not handle:
        raise ConnectError("open usb", where, 0, "no usable device (or no USB runtime)")
    return Scale(handle, where, encoding, deadline_ms)


def open_script(answer=None, script=None, *, encoding="gbk", deadline=None):
    """Opens a link that writes what it would send to script and answers
    uploads from the download blocks of answer (either may be None)."""
    deadline_ms = _ms(deadline, "deadline")
    if answer is None and script is None:
        raise ValueError("open_script needs an answer file, a script file or both")
    encoding = _check_encoding(encoding)
    lib = load()
    a = os.fsencode(answer) if answer is not None else None
    s = os.fsencode(script) if script is not None else None
    handle = lib.KQ_OpenFile(a, s)
    where = "script %s" % os.fsdecode(script if script is not None else answer)
    if not handle:
        raise ConnectError("open script", where, ctypes.get_errno() or 0)
    return Scale(handle, where, encoding, deadline_ms)


def load_custom(path):
    """Loads the custom table's definition file (process-wide)."""
    lib = load()
    with stores_lock:
        if not lib.KQ_LoadCustom(os.fsencode(path)):
            raise Error("load custom definition", os.fsdecode(path), ctypes.get_errno() or 0)


def _items_list(items, what):
    if isinstance(items, (Mapping, str, bytes)) or not isinstance(items, Iterable):
        raise ValueError("%s: expected a list of items, not %s" % (what, type(items).__name__))
    return list(items)


def key_of(table):
    """The table's key field as the library describes it (None: no key)."""
    if table.record is None or table.kind == "report":
        return None
    with stores_lock:  # the custom table's follows its definition
        return fields.key(table.name, table.record)


def build_records(table, items, encoding):
    """Checks and converts every item before anything is staged or sent."""
    what = "put %s" % table.name
    if table.kind == "files":
        return _file_list(table, items, what)
    items = _items_list(items, what)
    lib = load()
    with stores_lock:
        key, raw = key_of(table), fields.raw_texts(table.name)
    if table.kind == "print_format":
        return _build_formats(lib, items, encoding, what, key, raw)
    return cv.Encoder(table.record, getattr(lib, "KQ_Init" + table.stem), encoding, what,
                      key, raw).compile(items)


class _Formats(list):
    """Print formats as built: (format, [items]) each, and their key."""
    key = None


def _build_formats(lib, items, encoding, what, key, raw):
    formats = cv.Encoder(r.PrintFormatRecord, lib.KQ_InitPrintFormat, encoding, what, key, raw,
                         skip=("items",))
    elements = cv.Encoder(r.PrintFormatItemRecord, lib.KQ_InitPrintFormatItem, None, what)
    values = formats.normalise(items)
    # Items are staged under the format's number: two formats with one
    # number would share (and overwrite) each other's items.
    formats.check_keys(values)
    out = _Formats()
    out.key = key
    for i, v in enumerate(values):
        rec = r.PrintFormatRecord.from_buffer_copy(formats.pack_one(v, i))
        listed = v.get("items", ())
        if isinstance(listed, (Mapping, str, bytes)) or not isinstance(listed, Iterable):
            raise RecordError(what, i, "items", "expected a list of items, not %s"
                              % type(listed).__name__)
        built = []
        for j, element in enumerate(listed):
            if isinstance(element, r.PrintFormatItemRecord):
                built.append(r.PrintFormatItemRecord.from_buffer_copy(element))
                continue
            try:
                mapping = cv.as_mapping(element, "element")
                built.append(r.PrintFormatItemRecord.from_buffer_copy(elements.pack_one(mapping, j)))
            except (RecordError, ValueError) as e:
                field = "items[%d]" % j
                if isinstance(e, RecordError) and e.field:
                    field += "." + e.field
                reason = e.reason if isinstance(e, RecordError) else str(e).split(": ", 1)[1]
                raise RecordError(what, i, field, reason) from None
        out.append((rec, built))
    return out


def _file_list(table, items, what):
    """Font: one path. Bitmaps: {slot: path} or a list of paths for slots 1, 2, ..."""
    if table.name == "font":
        if isinstance(items, (list, tuple)) and len(items) == 1:
            items = items[0]
        pairs = [(None, items)]
    elif isinstance(items, Mapping):
        pairs = list(items.items())
    else:
        pairs = list(enumerate(_items_list(items, what), start=1))
    out = []
    for slot, path in pairs:
        if slot is not None:
            slot = cv.check_int(slot, what + " slot")
            if not 1 <= slot <= 15:
                raise ValueError("%s: slot %d is outside 1..15" % (what, slot))
        if not isinstance(path, (str, bytes, os.PathLike)):
            raise ValueError("%s: expected a file path, not %s" % (what, type(path).__name__))
        try:
            size = os.path.getsize(path)
        except OSError as e:
            raise ValueError("%s: %s: %s" % (what, os.fsdecode(path), e.strerror)) from None
        # The library keeps what it held for an empty file, which would send
        # an older file in its place.
        if size == 0:
            raise ValueError("%s: %s is empty" % (what, os.fsdecode(path)))
        out.append((slot, os.fsencode(path)))
    return out


def stage(table, built):
    """Fills the library's process-wide staging for table (stores_lock held)."""
    lib = load()
    if table.kind == "files":
        for slot, path in built:
            ok = lib.KQ_LoadFont(path) if slot is None else lib.KQ_LoadBitmap(slot, path)
            if not ok:
                raise Error("load %s" % table.name, os.fsdecode(path), ctypes.get_errno() or 0)
        return
    if table.kind == "print_format":
        lib.KQ_SetFirstPrintFormat()
        for rec, elements in built:
            lib.KQ_SetNextPrintFormat(ctypes.byref(rec))
            lib.KQ_SetFirstPrintFormatItem(rec.Number)
            for el in elements:
                lib.KQ_SetNextPrintFormatItem(rec.Number, ctypes.byref(el))
        return
    getattr(lib, "KQ_SetFirst" + table.stem)()
    many = getattr(lib, "Vantrel_SetNextRecords", None)
    name = table.stem.encode("ascii")
    size = ctypes.sizeof(table.record)
    for data, count in built.records():
        if many is None:
            # A library from before the bulk staging export.
            set_next = getattr(lib, "KQ_SetNext" + table.stem)
            for k in range(count):
                set_next(ctypes.byref(table.record.from_buffer_copy(data, k * size)))
            continue
        buffer = data if isinstance(data, bytes) else (ctypes.c_char * len(data)).from_buffer(data)
        if many(name, buffer, count) != count:
            raise Error("put %s" % table.name, None, 0, "the library did not stage the records")


_untyped = {}


def _walker(lib, name):
    """The export name(link, record) taking the record as a plain address,
    so that a walk can fill a buffer of many records."""
    fn = _untyped.get(name)
    if fn is None:
        fn = _untyped[name] = ctypes.cast(getattr(lib, name), FUNCTYPE(ctypes.c_int, ctypes.c_void_p,
                                                                     ctypes.c_void_p))
    return fn


def _walk_batches(lib, link, table):
    """The link's upload list of a flat table: (buffer, count, first index)
    per batch; the buffer is reused by the next batch."""
    layout = layout_of(table.record)
    count = getattr(lib, "KQ_GetFirst" + table.stem)(link)
    get_next = _walker(lib, "KQ_GetNext" + table.stem)
    size = layout.size
    buf = bytearray(min(max(count, 0), cv.BATCH) * size)
    base = ctypes.addressof(ctypes.c_char.from_buffer(buf)) if buf else 0
    done = 0
    while done < count:
        wanted = min(cv.BATCH, count - done)
        got = 0
        while got < wanted and get_next(link, base + got * size):
            got += 1
        yield buf, got, done
        done += got
        if got < wanted:
            return


def walk(lib, link, table, encoding, what):
    """The records of the link's upload list of table, as dicts."""
    if table.kind == "print_format":
        return _walk_formats(lib, link, encoding, what)
    layout = layout_of(table.record)
    out = []
    for buf, count, start in _walk_batches(lib, link, table):
        out += cv.decode_records(layout, buf, count, encoding, what, start)
    return out


def walk_packed(lib, link, table):
    """The same as packed tuples, texts as their fixed fields' bytes; print
    formats as (format, [items])."""
    if table.kind == "print_format":
        out = []
        rec, el = r.PrintFormatRecord(), r.PrintFormatItemRecord()
        formats, items = layout_of(r.PrintFormatRecord), layout_of(r.PrintFormatItemRecord)
        for _ in range(lib.KQ_GetFirstPrintFormat(link)):
            if not lib.KQ_GetNextPrintFormat(link, ctypes.byref(rec)):
                break
            elements = []
            lib.KQ_GetFirstPrintFormatItem(link, rec.Number)
            while lib.KQ_GetNextPrintFormatItem(link, rec.Number, ctypes.byref(el)):
                elements.append(items.struct.unpack(bytes(el)))
            out.append((formats.struct.unpack(bytes(rec)), elements))
        return out
    layout = layout_of(table.record)
    out = []
    for buf, count, _ in _walk_batches(lib, link, table):
        out += layout.struct.iter_unpack(memoryview(buf)[:count * layout.size])
    return out


def sent_packed(table, built):
    """What build_records built, as the packed tuples walk_packed gives."""
    if table.kind == "print_format":
        formats, items = layout_of(r.PrintFormatRecord), layout_of(r.PrintFormatItemRecord)
        return [(formats.struct.unpack(bytes(rec)), [items.struct.unpack(bytes(el)) for el in els])
                for rec, els in built]
    layout = layout_of(table.record)
    out = []
    for data, count in built.records():
        out += layout.struct.iter_unpack(data[:count * layout.size])
    return out


def held_differences(table, built, held, encoding):
    """Every difference between what was built for table and what a scale holds."""
    sent = sent_packed(table, built)
    if table.kind == "print_format":
        return verify.format_differences(sent, held, built.key, encoding)
    return verify.differences(layout_of(table.record), built.key, sent, held, encoding)


def check_verifiable(table):
    if not table.can_get or key_of(table) is None:
        raise ValueError("verify: the %s table cannot be compared with what the scale holds"
                         % table.name)


def _walk_formats(lib, link, encoding, what):
    out = []
    count = lib.KQ_GetFirstPrintFormat(link)
    rec = r.PrintFormatRecord()
    for i in range(count):
        if not lib.KQ_GetNextPrintFormat(link, ctypes.byref(rec)):
            break
        entry = cv.decode_records(layout_of(r.PrintFormatRecord), bytes(rec), 1, encoding, what,
                                  start=i)[0]
        entry["items"] = []
        el = r.PrintFormatItemRecord()
        lib.KQ_GetFirstPrintFormatItem(link, rec.Number)
        while lib.KQ_GetNextPrintFormatItem(link, rec.Number, ctypes.byref(el)):
            entry["items"].append(cv.to_dict(el, None))
        out.append(entry)
    return out


class _Numbered:
    """scale.settings[n] and scale.texts[n]."""

    def __init__(self, getter, setter):
        self._get = getter
        self._set = setter

    def __getitem__(self, number):
        return self._get(cv.check_int(number, "number"))

    def __setitem__(self, number, value):
        self._set(cv.check_int(number, "number"), value)


class Scale:
    """An open link. Use one thread at a time per link (a second thread
    calling while the first is inside a call gets LinkBusyError); different
    links may be used from different threads at once.

    Texts are str, encoded with the link's encoding ("gbk" by default); with
    encoding None they are bytes, passed as they are.
    """

    def __init__(self, handle, address, encoding, deadline_ms=0):
        self._handle = handle
        self.address = address
        self.encoding = encoding
        self._busy = threading.Lock()
        self._deadline_ms = 0
        if deadline_ms:
            try:
                self._set_deadline(deadline_ms)
            except BaseException:
                self._handle = None
                load().KQ_Close(handle)
                raise
        self.settings = _Numbered(self._get_setting, self._set_setting)
        self.texts = _Numbered(self._get_text, self._set_text)

    def __repr__(self):
        state = "open" if self._handle else "closed"
        return "<vantrel.Scale %s %s>" % (self.address, state)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def __del__(self):
        # A link dropped without close() still ends; at interpreter exit the
        # library may already be gone, and the socket goes with the process.
        try:
            if getattr(self, "_handle", None) and self._busy.acquire(blocking=False):
                try:
                    handle, self._handle = self._handle, None
                    load().KQ_Close(handle)
                finally:
                    self._busy.release()
        except Exception:
            pass

    @property
    def handle(self):
        """The raw link handle for vantrel.raw calls (None once closed)."""
        return self._handle

    @property
    def closed(self):
        return not self._handle

    # -- the one way into the library ------------------------------------
    @contextlib.contextmanager
    def _use(self, operation):
        if not self._busy.acquire(blocking=False):
            raise LinkBusyError(operation, self.address)
        try:
            if not self._handle:
                raise Error(operation, self.address, 0, "the link is closed")
            yield self._handle
        finally:
            self._busy.release()

    def _failure(self, operation):
        """The exception for a failure the library just reported on this thread."""
        lib = load()
        code = lib.KQ_GetLastError()
        if code in TIMEOUT_CODES:
            return TimeoutError(operation, self.address, code)
        if not lib.KQ_IsConnected(self._handle):
            return ConnectError(operation, self.address, code,
                                "the link is no longer open" + (" (%s)" % error_text(code) if code else ""))
        return Error(operation, self.address, code)

    def close(self):
        """Ends the link (the library reads the scale's clock once first)."""
        if not self._busy.acquire(blocking=False):
            raise LinkBusyError("close", self.address)
        try:
            handle, self._handle = self._handle, None
            if handle:
                load().KQ_Close(handle)
        finally:
            self._busy.release()

    @property
    def deadline(self):
        """The time in seconds that each whole call on the link may take (a
        window run's row and the close included), None for no bound (the
        default): a call that could not finish by then raises TimeoutError
        and leaves the link out of step, as after a receive time-out. It
        bounds what timeout cannot: a scale that sends a line now and then
        and never its end."""
        return self._deadline_ms / 1000 if self._deadline_ms else None

    @deadline.setter
    def deadline(self, seconds):
        self._set_deadline(_ms(seconds, "deadline"))

    def _set_deadline(self, ms):
        with self._use("set deadline") as link:
            if not load().KQ_SetTransferDeadline(link, ms):
                raise Error("set deadline", self.address, 0, "the library refused %d ms" % ms)
            self._deadline_ms = ms

    @property
    def connected(self):
        return bool(self._handle) and bool(load().KQ_IsConnected(self._handle))

    def _name(self, export):
        with self._use(export) as link:
            buf = ctypes.create_string_buffer(64)
            if not getattr(load(), export)(link, buf, 63):
                return None
            return buf.value.decode("ascii")

    @property
    def peer_name(self):
        """The scale's "address:port", None for a link that is not TCP."""
        return self._name("KQ_GetPeerName")

    @property
    def local_name(self):
        return self._name("KQ_GetSockName")

    def set_connect_type(self, connect_type):
        """Forces the send mode: 1 flow-controlled, 0 plain."""
        with self._use("set connect type") as link:
            load().KQ_SetConnectType(link, cv.check_int(connect_type, "connect_type"))

    # -- tables -----------------------------------------------------------
    def put(self, table, items, *, verify=False):
        """Sends items (dicts or dataclasses keyed by field name) to the table.

        Every item is checked first: an unknown field, a value of the wrong
        type or out of its field's range, a text that does not fit or that
        holds a TAB, a lone CR or LF, a missing key (Number) or a key given
        twice raises RecordError (a ValueError) before anything is sent.
        Fields not given keep the record's defaults. "font" takes a file
        path, "bitmap" a dict of slot to path (or a list of paths for slots
        1, 2, ...). A print format may carry its elements under "items".

        verify=True then reads the table back and compares every record sent
        with the scale's record of the same key, field by field as the wire
        carries them; a difference raises VerifyError.
        """
        t = find_table(table)
        if not t.can_put:
            raise ValueError("the %s table is read only" % t.name)
        if verify:
            check_verifiable(t)
        built = build_records(t, items, self.encoding)
        op = "put %s" % t.name
        lib = load()
        with self._use(op) as link:
            with stores_lock:
                stage(t, built)
                ok = getattr(lib, "KQ_Set" + t.stem)(link)
            if not ok:
                raise self._failure(op)
            if verify:
                self._verify(lib, link, t, built)

    def _verify(self, lib, link, table, built):
        op = "verify %s" % table.name
        with stores_lock if table.name == "custom" else contextlib.nullcontext():
            if not getattr(lib, "KQ_Get" + table.stem)(link, -1):
                raise self._failure(op)
        found = held_differences(table, built, walk_packed(lib, link, table), self.encoding)
        if found:
            raise VerifyError(op, self.address, table.name, built.key.label, found)

    def get(self, table, n=-1, *, clear=False):
        """Reads the table from the scale as a list of dicts.

        n is passed to the scale as it is. clear (ts1 and report only) also
        clears on the scale what was read. A failed upload raises; the
        records that had arrived are on the exception as .records.
        """
        t = find_table(table)
        if not t.can_get:
            raise ValueError("the %s table cannot be read back" % t.name)
        n = cv.check_int(n, "n")
        if clear and t.kind not in ("ts1", "report"):
            raise ValueError("clear=True reads and clears ts1 and report only")
        op = "get %s" % t.name
        lib = load()
        with self._use(op) as link:
            # The custom definition is read while lines are parsed.
            guard = stores_lock if t.name == "custom" else contextlib.nullcontext()
            with guard:
                if clear:
                    result = getattr(lib, "KQ_Get%s_Clear" % t.stem)(link)
                else:
                    result = getattr(lib, "KQ_Get" + t.stem)(link, n)
            records = walk(lib, link, t, self.encoding, "%s %s" % (op, self.address)) \
                if lib.KQ_IsConnected(link) else []
            # A report upload gives the greatest report number, which is 0
            # also for a success whose only report is numbered 0.
            failed = result == 0 and not (t.kind == "report" and records)
            if failed:
                error = self._failure(op)
                error.records = records
                raise error
            return records

    def clear(self, table, n=-1):
        """Asks the scale to clear the table (n passed as it is)."""
        t = find_table(table)
        n = cv.check_int(n, "n")
        op = "clear %s" % t.name
        lib = load()
        with self._use(op) as link:
            ok = lib.KQ_ClearFont(link) if t.name == "font" else getattr(lib, "KQ_Clear" + t.stem)(link, n)
            if not ok:
                raise self._failure(op)

    # -- single values ----------------------------------------------------
    @property
    def info(self):
        """The scale information record as a dict."""
        rec = r.InfoRecord()
        with self._use("get info") as link:
            if not load().KQ_GetInfo(link, ctypes.byref(rec)):
                raise self._failure("get info")
        return cv.to_dict(rec, self.encoding, "get info %s" % self.address)

    @info.setter
    def info(self, values):
        """Writes InfText1, InfText2 and InfNumber; the ones not given keep
        the scale's current values."""
        values = cv.as_mapping(values, "set info")
        writable = ("InfText1", "InfText2", "InfNumber")
        for name in values:
            if name not in writable:
                raise ValueError("set info: %r cannot be written (only %s)" % (name, ", ".join(writable)))
        rec = r.InfoRecord()
        load().KQ_InitInfo(ctypes.byref(rec))
        for name, value in values.items():
            if name == "InfNumber":
                rec.InfNumber = cv.check_int(value, "set info.InfNumber")
            else:
                # Sent as they are: a line break would end the line.
                setattr(rec, name, cv.encode_text(value, self.encoding, 256, "set info." + name,
                                                  line_breaks=False))
        lib = load()
        with self._use("set info") as link:
            if set(writable) - set(values):
                current = r.InfoRecord()
                if not lib.KQ_GetInfo(link, ctypes.byref(current)):
                    raise self._failure("set info")
                for name in set(writable) - set(values):
                    setattr(rec, name, getattr(current, name))
            if not lib.KQ_SetInfo(link, ctypes.byref(rec)):
                raise self._failure("set info")

    @property
    def clock(self):
        """The scale's clock as a naive local datetime."""
        rec = r.TimeRecord()
        with self._use("get clock") as link:
            if not load().KQ_GetTime(link, ctypes.byref(rec)):
                raise self._failure("get clock")
        try:
            return datetime.datetime(rec.Year, rec.Month, rec.Day, rec.Hour, rec.Minute, rec.Second)
        except ValueError as e:
            raise Error("get clock", self.address, 0,
                        "the scale sent an impossible time %04d-%02d-%02d %02d:%02d:%02d (%s)"
                        % (rec.Year, rec.Month, rec.Day, rec.Hour, rec.Minute, rec.Second, e)) from None

    @clock.setter
    def clock(self, when):
        if not isinstance(when, datetime.datetime):
            raise ValueError("set clock: expected a datetime, not %s" % type(when).__name__)
        if when.tzinfo is not None:
            when = when.astimezone().replace(tzinfo=None)
        if not 2000 <= when.year <= 2099:
            # The year travels as two digits above 2000.
            raise ValueError("set clock: the year %d is outside 2000..2099" % when.year)
        rec = r.TimeRecord(when.year, when.month, when.day, when.hour, when.minute, when.second)
        with self._use("set clock") as link:
            if not load().KQ_SetTime(link, ctypes.byref(rec)):
                raise self._failure("set clock")

    def _get_setting(self, number):
        lib = load()
        with self._use("get setting %d" % number) as link:
            # The library leaves the value as it was when the scale does not
            # send the setting: two different starting values tell that
            # apart from a setting that happens to hold one of them.
            for start in (-0x80000000, 0x7FFFFFFF):
                value = ctypes.c_int(start)
                if not lib.KQ_GetRWSpec(link, number, ctypes.byref(value)):
                    raise self._failure("get setting %d" % number)
                if value.value != start:
                    return value.value
        raise KeyError(number)

    def _set_setting(self, number, value):
        value = cv.check_int(value, "setting %d" % number)
        with self._use("set setting %d" % number) as link:
            if not load().KQ_SetRWSpec(link, number, value):
                raise self._failure("set setting %d" % number)

    def _get_text(self, number):
        lib = load()
        with self._use("get text %d" % number) as link:
            for start in (b"\x01", b"\x02"):
                buf = ctypes.create_string_buffer(start, 256)
                if not lib.KQ_GetRWText(link, number, buf):
                    raise self._failure("get text %d" % number)
                if buf.value != start:
                    return cv.decode_text(buf.value, self.encoding,
                                          "get text %d %s" % (number, self.address))
        raise KeyError(number)

    def _set_text(self, number, text):
        data = cv.encode_text(text, self.encoding, 256, "text %d" % number)
        with self._use("set text %d" % number) as link:
            if not load().KQ_SetRWText(link, number, data):
                raise self._failure("set text %d" % number)

    def set_password(self, number, password):
        """Sets password number (0..9999999). The value is never kept."""
        number = cv.check_int(number, "password number")
        password = cv.check_int(password, "password")
        if not 0 <= password <= 9999999:
            raise ValueError("a password is 0..9999999")
        with self._use("set password %d" % number) as link:
            if not load().KQ_SetPassword(link, number, password):
                raise self._failure("set password %d" % number)
