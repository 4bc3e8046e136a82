"""Records to dicts and back, with every value checked before it is used.

ctypes itself would cut an over-long integer to 32 bits or refuse a text
only at the last byte; a record line with a TAB inside a text would shift
every field after it on the wire. So every value is checked here, and the
whole batch of records is built before anything is staged or sent.
"""

import ctypes
import dataclasses
import decimal
import fractions
import operator
from collections.abc import Mapping, Sequence

_INT_MIN = -(1 << 31)
_INT_MAX = (1 << 31) - 1

INT, REAL, TEXT, HIDDEN = "int", "real", "text", "hidden"


class FieldInfo:
    __slots__ = ("name", "kind", "width", "count")

    def __init__(self, name, kind, width=0, count=None):
        self.name = name
        self.kind = kind
        self.width = width      # text fields: bytes including the terminator
        self.count = count      # array fields: number of elements, else None


def _scalar(ctype):
    if ctype is ctypes.c_int32:
        return INT, 0
    if ctype is ctypes.c_double:
        return REAL, 0
    if issubclass(ctype, ctypes.Array) and ctype._type_ is ctypes.c_char:
        return TEXT, ctype._length_
    raise TypeError("no conversion for %r" % ctype)


def _field_info(name, ctype):
    if name.startswith("reserved"):
        return FieldInfo(name, HIDDEN)
    try:
        kind, width = _scalar(ctype)
        return FieldInfo(name, kind, width)
    except TypeError:
        kind, width = _scalar(ctype._type_)
        return FieldInfo(name, kind, width, ctype._length_)


_cache = {}


def fields_of(cls):
    """The visible fields of a record class, in memory order."""
    info = _cache.get(cls)
    if info is None:
        info = [_field_info(n, t) for n, t in cls._fields_]
        info = {f.name: f for f in info if f.kind != HIDDEN}
        _cache[cls] = info
    return info


def field_names(cls):
    return list(fields_of(cls))


def as_mapping(item, what):
    """A dict, mapping or dataclass instance as a plain dict of its fields."""
    if isinstance(item, Mapping):
        return dict(item)
    if dataclasses.is_dataclass(item) and not isinstance(item, type):
        return {f.name: getattr(item, f.name) for f in dataclasses.fields(item)}
    raise ValueError("%s: expected a dict or a dataclass instance, not %s"
                     % (what, type(item).__name__))


def encode_text(value, encoding, width, what, line_breaks=True):
    """The bytes of a text field, or ValueError when the wire cannot carry it."""
    if isinstance(value, str):
        if encoding is None:
            raise ValueError("%s: the link has no encoding, so texts must be bytes" % what)
        try:
            data = value.encode(encoding, errors="surrogateescape")
        except UnicodeEncodeError as e:
            raise ValueError("%s: %r cannot be written in %s (%s)"
                             % (what, value, encoding, e.reason)) from None
    elif isinstance(value, (bytes, bytearray, memoryview)):
        data = bytes(value)
    else:
        raise ValueError("%s: expected a text, not %s" % (what, type(value).__name__))
    if len(data) > width - 1:
        raise ValueError("%s: %d bytes do not fit a field of %d (at most %d)"
                         % (what, len(data), width, width - 1))
    if b"\0" in data:
        raise ValueError("%s: a zero byte would end the text early" % what)
    if b"\t" in data:
        # TAB separates the fields of a record line.
        raise ValueError("%s: a TAB cannot travel inside a text" % what)
    stripped = data.replace(b"\r\n", b"") if line_breaks else data
    if b"\r" in stripped or b"\n" in stripped:
        hint = " (line breaks travel only as CR LF)" if line_breaks else " (no line breaks here)"
        raise ValueError("%s: a lone CR or LF would end the line on the wire%s" % (what, hint))
    return data


def decode_text(data, encoding):
    if encoding is None:
        return bytes(data)
    # Lossless for bytes that are not valid in the encoding: writing the
    # text back with the same encoding restores them.
    return data.decode(encoding, errors="surrogateescape")


def check_int(value, what):
    try:
        value = operator.index(value)
    except TypeError:
        raise ValueError("%s: expected an integer, not %s" % (what, type(value).__name__)) from None
    if not _INT_MIN <= value <= _INT_MAX:
        raise ValueError("%s: %d is outside the 32-bit range" % (what, value))
    return value


def check_real(value, what):
    if isinstance(value, (str, bytes)) or not isinstance(
            value, (int, float, decimal.Decimal, fractions.Fraction)):
        raise ValueError("%s: expected a number, not %s" % (what, type(value).__name__))
    return float(value)


def _set_value(record, info, value, encoding, what):
    if info.kind == INT:
        setattr(record, info.name, check_int(value, what))
    elif info.kind == REAL:
        setattr(record, info.name, check_real(value, what))
    else:
        setattr(record, info.name, encode_text(value, encoding, info.width, what))


def _set_array(record, info, values, encoding, what):
    if isinstance(values, (str, bytes)) or not isinstance(values, Sequence):
        raise ValueError("%s: expected a list of up to %d values" % (what, info.count))
    if len(values) > info.count:
        raise ValueError("%s: %d values, at most %d fit" % (what, len(values), info.count))
    array = getattr(record, info.name)
    for i, value in enumerate(values):
        at = "%s[%d]" % (what, i)
        if info.kind == INT:
            array[i] = check_int(value, at)
        elif info.kind == REAL:
            array[i] = check_real(value, at)
        else:
            array[i].value = encode_text(value, encoding, info.width, at)


def fill(record, values, encoding, what, skip=()):
    """Sets the named fields of record; unknown names and bad values raise."""
    known = fields_of(type(record))
    for name, value in values.items():
        if name in skip:
            continue
        info = known.get(name)
        if info is None:
            raise ValueError("%s: %s has no field %r%s"
                             % (what, type(record).__name__, name, _suggest(name, known)))
        at = "%s.%s" % (what, name)
        if info.count is None:
            _set_value(record, info, value, encoding, at)
        else:
            _set_array(record, info, value, encoding, at)
    return record


def _suggest(name, known):
    folded = {k.lower(): k for k in known}
    near = folded.get(name.lower().replace("-", "_"))
    return " (did you mean %r?)" % near if near else ""


def to_dict(record, encoding):
    out = {}
    for name, info in fields_of(type(record)).items():
        value = getattr(record, name)
        if info.count is None:
            out[name] = decode_text(value, encoding) if info.kind == TEXT else value
        elif info.kind == TEXT:
            out[name] = [decode_text(v.value, encoding) for v in value]
        else:
            out[name] = list(value)
    return out
