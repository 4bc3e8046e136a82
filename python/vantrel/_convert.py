"""Records to dicts and back, every value checked before anything is sent.

ctypes would cut an over-long integer to 32 bits; a TAB inside a text
would shift every later field on the wire, a price of 1e9 would travel as
0 and a missing item number would make item 0. So every value is checked
here, and the whole call's records are checked before anything is staged.

Large tables are converted in bulk: the items of a batch that share their
fields are taken column by column (one array conversion checks the range of
a whole column, one join finds a TAB in any text of it) and written into a
buffer of whole records that is staged with one library call. Only a batch
in which something looks wrong goes item by item, which is also where
every refusal gets its item, field and reason.
"""

import array
import codecs
import dataclasses
import math
import operator
from collections.abc import Mapping, Sequence

from ._fields import MISSING
from ._layout import INT, INT32, REAL, layout_of
from .errors import RecordError

INT_MIN = -(1 << 31)
INT_MAX = (1 << 31) - 1
# The real writer carries seven digits before the comma.
REAL_LIMIT = 9999999.0

BATCH = 2048

# Codecs in which a zero byte is only ever the character U+0000 and that
# keep no state between characters: many texts can be decoded at once,
# joined by zero bytes.
_JOINABLE = {"gbk", "gb2312", "gb18030", "big5", "big5hkscs", "cp950", "shift_jis", "cp932",
             "euc_jp", "euc_kr", "cp949", "utf-8", "ascii", "latin-1", "iso8859-1", "cp1252"}
_BAD_TEXT_BYTES = (b"\t", b"\0", b"\r", b"\n", b"\x0b")


# -- single values --------------------------------------------------------

def check_int(value, what):
    try:
        value = operator.index(value)
    except TypeError:
        raise ValueError("%s: expected an integer, not %s" % (what, type(value).__name__)) from None
    if not INT_MIN <= value <= INT_MAX:
        raise ValueError("%s: %d is out of range (%d..%d)" % (what, value, INT_MIN, INT_MAX))
    return value


def check_real(value, what):
    if isinstance(value, (str, bytes, bytearray)):
        raise ValueError("%s: expected a number, not %s" % (what, type(value).__name__))
    try:
        x = float(value)
    except OverflowError:
        x = None
    except (TypeError, ValueError):
        raise ValueError("%s: expected a number, not %s" % (what, type(value).__name__)) from None
    if x is not None and math.isnan(x):
        raise ValueError("%s: not a number (NaN) cannot travel" % what)
    if x is not None and math.isinf(x):
        raise ValueError("%s: %s cannot travel" % (what, "inf" if x > 0 else "-inf"))
    if x is None or not -REAL_LIMIT <= x <= REAL_LIMIT:
        raise ValueError("%s: %r is out of range (a real travels with at most 7 digits "
                         "before the point: -9999999..9999999)" % (what, value))
    return x


def encode_text(value, encoding, width, what, line_breaks=True):
    """The bytes of a text field, or ValueError when the wire cannot carry it.

    line_breaks: a CR LF travels (as the one byte VT) and comes back as CR
    LF; a field written as it is takes none.
    """
    if isinstance(value, str):
        if encoding is None:
            raise ValueError("%s: the link has no encoding, so texts must be bytes" % what)
        try:
            data = value.encode(encoding)
        except UnicodeEncodeError as e:
            raise ValueError("%s: the text cannot be converted to %s (%r at %d); pass the "
                             "scale's code page as encoding=, or bytes"
                             % (what, encoding.upper(), value[e.start:e.end], e.start)) from None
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
    if b"\x0b" in data:
        # The wire's own form of CR LF: it would come back as a line break.
        raise ValueError("%s: a VT (vertical tab) cannot travel inside a text" % what)
    stripped = data.replace(b"\r\n", b"") if line_breaks else data
    if b"\r" in stripped or b"\n" in stripped:
        hint = " (line breaks travel only as CR LF)" if line_breaks else " (no line breaks here)"
        raise ValueError("%s: a lone CR or LF would end the line on the wire%s" % (what, hint))
    return data


def joinable(encoding):
    return encoding is not None and codecs.lookup(encoding).name in _JOINABLE


def decode_error(what, index, field, encoding):
    return RecordError(what, index, field,
                       "the scale's text is not %s; pass the scale's code page as encoding= "
                       "(or encoding=None for the bytes as they are)" % encoding.upper())


def decode_text(data, encoding, what="text", index=None, field=None):
    if encoding is None:
        return bytes(data)
    try:
        return data.decode(encoding)
    except UnicodeDecodeError:
        raise decode_error(what, index, field, encoding) from None


# -- items ----------------------------------------------------------------

def as_mapping(item, what):
    """A dict, mapping or dataclass instance as a plain dict of its fields."""
    if type(item) is dict:
        return item
    if isinstance(item, Mapping):
        return dict(item)
    if dataclasses.is_dataclass(item) and not isinstance(item, type):
        return {f.name: getattr(item, f.name) for f in dataclasses.fields(item)}
    raise ValueError("%s: expected a dict or a dataclass instance, not %s"
                     % (what, type(item).__name__))


def record_values(record):
    """A record structure's visible fields as a dict, texts as their bytes."""
    layout = layout_of(type(record))
    packed = layout.struct.unpack(bytes(record))
    out = {}
    for name, slot in layout.slots.items():
        values = packed[slot.index:slot.index + (slot.count or 1)]
        if slot.is_text:
            values = [v.partition(b"\0")[0] for v in values]
        out[name] = values[0] if slot.count is None else list(values)
    return out


def _suggest(name, known):
    folded = {k.lower(): k for k in known}
    near = folded.get(str(name).lower().replace("-", "_"))
    return " (did you mean %r?)" % near if near else ""


class Encoder:
    """Checks the items of one call and turns them into packed records.

    compile() checks everything (and raises RecordError) before anything is
    staged; records() then gives the packed records batch by batch.
    """

    def __init__(self, record, init, encoding, what, key=None, raw=frozenset(), skip=()):
        self.layout = layout_of(record)
        self.key = key            # the table's Key, or None
        self.raw = raw            # offsets of texts that travel as they are
        self.defaults, self.default_bytes = self.layout.defaults(init)
        self.encoding = encoding
        self.joinable = joinable(encoding)
        self.what = what
        self.skip = skip          # fields that are not the record's (print formats' items)
        self.batches = []
        self.count = 0

    # one value, with its exact refusal
    def _value(self, slot, value, index, field, offset):
        try:
            # The checkers' messages then start with ": " and the reason.
            if slot.kind == INT:
                return check_int(value, "")
            if slot.kind == REAL:
                return check_real(value, "")
            return encode_text(value, self.encoding, slot.width, "",
                               line_breaks=offset not in self.raw)
        except ValueError as e:
            raise RecordError(self.what, index, field, str(e)[2:]) from None

    def pack_one(self, values, index):
        """The packed bytes of one item, every field checked."""
        layout = self.layout
        packed = list(self.defaults)
        for name, value in values.items():
            if name in self.skip:
                continue
            slot = layout.slots.get(name)
            if slot is None:
                raise RecordError(self.what, index, None, "%s has no field %r%s" % (
                    layout.record.__name__, name, _suggest(name, layout.slots)))
            if slot.count is None:
                packed[slot.index] = self._value(slot, value, index, name, slot.offset)
                continue
            if isinstance(value, (str, bytes)) or not isinstance(value, Sequence):
                raise RecordError(self.what, index, name,
                                  "expected a list of up to %d values" % slot.count)
            if len(value) > slot.count:
                raise RecordError(self.what, index, name,
                                  "%d values, at most %d fit" % (len(value), slot.count))
            for j, element in enumerate(value):
                packed[slot.index + j] = self._value(slot, element, index, "%s[%d]" % (name, j),
                                                     slot.offset + j * slot.stride)
        return layout.struct.pack(*packed)

    def normalise(self, items):
        if all(type(item) is dict for item in items):
            return items
        out = []
        for i, item in enumerate(items):
            if isinstance(item, self.layout.record):
                out.append(record_values(item))
            else:
                try:
                    out.append(as_mapping(item, "item"))
                except ValueError as e:
                    raise RecordError(self.what, i, None, str(e).split(": ", 1)[1]) from None
        return out

    def check_keys(self, values):
        key = self.key
        if key is None:
            return
        column = key.column(values)
        if not any(empty in column for empty in (MISSING, None, "", b"")):
            # The usual case, with no Python step per item.
            empty_keys = ()
        else:
            empty_keys = enumerate(column)
        for index, value in empty_keys:
            if value is MISSING:
                # A misspelt key is better told as such.
                self.pack_one(values[index], index)
                raise RecordError(self.what, index, key.label, "no %s: the scale would store "
                                  "the item as %s 0" % (key.label, key.label))
            if value is None or (isinstance(value, (str, bytes)) and not value):
                raise RecordError(self.what, index, key.label, "the %s is empty: the scale "
                                  "would store the item as %s 0" % (key.label, key.label))
        try:
            duplicated = len(set(column)) != len(column)
        except TypeError:
            return  # an unhashable key: its type check refuses it
        if duplicated:
            seen = {}
            for i, k in enumerate(column):
                first = seen.setdefault(k, i)
                if first != i:
                    raise RecordError(self.what, i, key.label, "%s %r again, as in item %d: the "
                                      "second would replace the first on the scale"
                                      % (key.label, k, first))

    def compile(self, items):
        values = self.normalise(items)
        self.check_keys(values)
        for start in range(0, len(values), BATCH):
            batch = values[start:start + BATCH]
            columns = self._columns(batch) if self.layout.flat else None
            if columns is None:
                rows = b"".join(self.pack_one(v, start + i) for i, v in enumerate(batch))
                self.batches.append((len(batch), None, rows))
            else:
                self.batches.append((len(batch), columns, None))
        self.count = len(values)
        return self

    # the bulk path: None sends the batch item by item
    def _columns(self, batch):
        first = batch[0]
        width = len(first)
        if set(map(len, batch)) != {width}:
            return None
        slots = self.layout.slots
        columns = []
        for name in first:
            slot = slots.get(name)
            if slot is None:
                return None
            try:
                column = [v[name] for v in batch]
            except KeyError:
                return None
            data = self._column(slot, column)
            if data is None:
                return None
            columns.append((slot, data))
        return columns

    def _column(self, slot, column):
        if slot.kind == INT:
            try:
                return array.array(INT32, column)
            except (TypeError, OverflowError):
                return None
        if slot.kind == REAL:
            try:
                data = array.array("d", column)
            except (TypeError, OverflowError):
                return None
            # A NaN or an infinity makes the sum one too.
            if not math.isfinite(sum(data)) or max(data) > REAL_LIMIT or min(data) < -REAL_LIMIT:
                return None
            return data
        if self.encoding is None:
            if not all(type(v) is bytes for v in column):
                return None
            data = column
            joined = b"".join(data)
        elif self.joinable:
            # One conversion for the whole column, its texts joined by zero
            # bytes, which the checks below find nowhere else.
            try:
                text = "\0".join(column)
            except TypeError:
                return None
            if text.count("\0") != len(column) - 1:
                return None
            try:
                joined = text.encode(self.encoding)
            except UnicodeEncodeError:
                return None
            data = joined.split(b"\0")
            joined = joined.replace(b"\0", b"")
        else:
            try:
                data = [v.encode(self.encoding) for v in column]
            except (AttributeError, TypeError, UnicodeEncodeError):
                return None
            joined = b"".join(data)
        if max(map(len, data)) >= slot.width:
            return None
        if any(bad in joined for bad in _BAD_TEXT_BYTES):
            return None
        return data

    # packed records for staging
    def records(self):
        """(buffer, count) per batch; a buffer is reused by the next batch."""
        size = self.layout.size
        step = size // 4
        most = max((count for count, columns, _ in self.batches if columns is not None), default=0)
        # As many records as the largest batch packed column-wise holds.
        template = self.default_bytes * most
        buf = bytearray(template)
        ints = memoryview(buf).cast(INT32)
        for count, columns, rows in self.batches:
            if columns is None:
                yield rows, count
                continue
            buf[:count * size] = template[:count * size]
            for slot, data in columns:
                first = slot.offset // 4
                end = first + count * step
                if slot.kind == INT:
                    ints[first:end:step] = data
                elif slot.kind == REAL:
                    halves = memoryview(data).cast("B").cast(INT32)
                    ints[first:end:step] = halves[0::2]
                    ints[first + 1:end + 1:step] = halves[1::2]
                else:
                    _write_texts(buf, ints, slot, data, size, count)
            yield memoryview(buf)[:count * size], count


def _write_texts(buf, ints, slot, data, size, count):
    # Whole words of every text at once where the field is word-aligned:
    # each text padded with zeros to the column's longest, which also
    # writes its terminator.
    longest = max(map(len, data))
    words = (longest + 4) // 4
    if slot.offset % 4 == 0 and words * 4 <= slot.width:
        padded = memoryview(b"".join([d.ljust(words * 4, b"\0") for d in data])).cast(INT32)
        step = size // 4
        first = slot.offset // 4
        end = first + count * step
        for k in range(words):
            ints[first + k:end + k:step] = padded[k::words]
        return
    for position, d in zip(range(slot.offset, count * size, size), data):
        buf[position:position + len(d) + 1] = d + b"\0"


# -- records to dicts -----------------------------------------------------

def decode_column(column, encoding, what, start, field):
    """The texts of one field of many records, each up to its terminator."""
    cut = [b.partition(b"\0")[0] for b in column]
    if encoding is None or not cut:
        return cut
    if joinable(encoding):
        try:
            return b"\0".join(cut).decode(encoding).split("\0")
        except UnicodeDecodeError:
            pass
    return [decode_text(b, encoding, what, start + i, field) for i, b in enumerate(cut)]


def decode_records(layout, data, count, encoding, what, start=0):
    """Dicts of count packed records."""
    if count == 0:
        return []
    tuples = list(layout.struct.iter_unpack(data[:count * layout.size]))
    names = layout.names
    if layout.flat:
        records = [dict(zip(names, t)) for t in tuples]
        for slot in layout.slots.values():
            if slot.is_text:
                texts = decode_column([t[slot.index] for t in tuples], encoding, what, start,
                                      slot.name)
                name = slot.name
                for record, text in zip(records, texts):
                    record[name] = text
        return records
    columns = list(zip(*tuples))
    out_columns = []
    for slot in layout.slots.values():
        if slot.count is None:
            column = columns[slot.index]
            if slot.is_text:
                column = decode_column(column, encoding, what, start, slot.name)
            out_columns.append(column)
            continue
        parts = columns[slot.index:slot.index + slot.count]
        if slot.is_text:
            parts = [decode_column(p, encoding, what, start, "%s[%d]" % (slot.name, j))
                     for j, p in enumerate(parts)]
        out_columns.append([list(v) for v in zip(*parts)])
    return [dict(zip(names, row)) for row in zip(*out_columns)]


def to_dict(record, encoding, what="record"):
    layout = layout_of(type(record))
    return decode_records(layout, bytes(record), 1, encoding, what)[0]


def field_names(cls):
    return list(layout_of(cls).names)
