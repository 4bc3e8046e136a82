"""Each record structure compiled once into what bulk conversion needs: a
struct format for the whole record, and per field its place in the packed
tuple, its kind and its width.

The ctypes structures in records.py stay the one description of the
layouts (the layout test compares them with the header); this module only
derives from them.
"""

import array
import ctypes
import struct
import threading

INT, REAL, TEXT = "int", "real", "text"

# The one array typecode of 4-byte signed integers on this platform.
INT32 = next(code for code in "ilq" if array.array(code).itemsize == 4)

class Slot:
    """One visible field: where its values sit in the record's packed tuple."""

    __slots__ = ("name", "kind", "index", "count", "width", "offset", "stride")

    def __init__(self, name, kind, index, count, width, offset, stride):
        self.name = name
        self.kind = kind        # INT, REAL or TEXT
        self.index = index      # first position in the packed tuple
        self.count = count      # None for a single value, else the array length
        self.width = width      # texts: bytes including the terminator
        self.offset = offset    # byte offset of the first element
        self.stride = stride    # bytes per element

    @property
    def is_text(self):
        return self.kind == TEXT


def _element(ctype):
    if ctype is ctypes.c_int32:
        return INT, "i", 4, 0
    if ctype is ctypes.c_double:
        return REAL, "d", 8, 0
    if issubclass(ctype, ctypes.Array) and ctype._type_ is ctypes.c_char:
        return TEXT, "%ds" % ctype._length_, ctype._length_, ctype._length_
    raise TypeError("no conversion for %r" % ctype)


class Layout:
    def __init__(self, cls):
        self.record = cls
        self.size = ctypes.sizeof(cls)
        # Native byte order as ctypes lays the structures out, no padding.
        fmt = ["="]
        slots = {}
        index = 0
        for name, ctype in cls._fields_:
            offset = getattr(cls, name).offset
            if name.startswith("reserved"):
                fmt.append("%dx" % ctypes.sizeof(ctype))
                continue
            count = None
            element = ctype
            if issubclass(ctype, ctypes.Array) and ctype._type_ is not ctypes.c_char:
                count, element = ctype._length_, ctype._type_
            kind, code, stride, width = _element(element)
            slots[name] = Slot(name, kind, index, count, width, offset, stride)
            fmt.append(code * (count or 1))
            index += count or 1
        self.struct = struct.Struct("".join(fmt))
        if self.struct.size != self.size:
            raise AssertionError("%s: packed %d bytes, the structure has %d"
                                 % (cls.__name__, self.struct.size, self.size))
        self.slots = slots
        self.names = tuple(slots)
        self.values = index             # length of the packed tuple
        self.flat = all(s.count is None for s in slots.values())
        self._defaults = None
        self._init = None

    def defaults(self, init):
        """The packed tuple of a record from init(record) (KQ_Init...), and its bytes."""
        if self._defaults is None:
            rec = self.record()
            init(ctypes.byref(rec))
            data = bytes(rec)
            self._defaults = (self.struct.unpack(data), data)
        return self._defaults


_lock = threading.Lock()
_layouts = {}


def layout_of(cls):
    with _lock:
        layout = _layouts.get(cls)
        if layout is None:
            layout = _layouts[cls] = Layout(cls)
        return layout
