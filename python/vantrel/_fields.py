"""What the library says of each table's fields (Vantrel_GetFields): the
field a scale stores a record under, and the texts that travel exactly as
they are. The record layouts themselves stay in records.py."""

import ctypes
import threading

from ._layout import layout_of
from ._library import VantrelField, function

_KEY = 1            # VANTREL_FIELD_KEY
_RAW_TEXT = 4       # VANTREL_FIELD_RAW_TEXT
MISSING = object()

_lock = threading.Lock()
_described = {}


class Key:
    """The key field of a table: a field of the record, or one element of
    an array field (the custom table's key is its definition's first
    field, "Text2" being Text[2])."""

    __slots__ = ("slot", "element", "label", "index")

    def __init__(self, slot, element):
        self.slot = slot
        self.element = element
        self.label = slot.name if element is None else "%s[%d]" % (slot.name, element)
        self.index = slot.index + (element or 0)   # in the packed tuple

    def column(self, items):
        """The key values of many items' dicts."""
        if self.element is None:
            name = self.slot.name
            return [values.get(name, MISSING) for values in items]
        return [self.of(values) for values in items]

    def of(self, values):
        """The key value of an item's dict of fields, or MISSING."""
        value = values.get(self.slot.name, MISSING)
        if self.element is None or value is MISSING:
            return value
        try:
            return value[self.element]
        except (IndexError, TypeError, KeyError):
            return MISSING


def _fields(table_name):
    """(name, type, offset, flags) of each field. Not kept for the custom
    table, whose fields change with its definition (the caller holds the
    stores lock for it, as KQ_LoadCustom must not run meanwhile)."""
    with _lock:
        found = _described.get(table_name)
    if found is not None:
        return found
    array = ctypes.POINTER(VantrelField)()
    count = function("Vantrel_GetFields")(table_name.encode("ascii"), ctypes.byref(array))
    if count < 0:
        raise ValueError("the library does not describe a %s table" % table_name)
    found = [(array[i].name.decode("ascii"), array[i].type, array[i].offset, array[i].flags)
             for i in range(count)]
    if table_name != "custom":
        with _lock:
            _described[table_name] = found
    return found


def _slot_at(layout, offset):
    for slot in layout.slots.values():
        span = slot.stride * (slot.count or 1)
        if slot.offset <= offset < slot.offset + span:
            element = None if slot.count is None else (offset - slot.offset) // slot.stride
            return slot, element
    raise ValueError("%s has no field at offset %d" % (layout.record.__name__, offset))


def key(table_name, record):
    """The Key of a table, None for a table without one."""
    layout = layout_of(record)
    for _, _, offset, flags in _fields(table_name):
        if flags & _KEY:
            return Key(*_slot_at(layout, offset))
    return None


def raw_texts(table_name):
    """Offsets of the text fields that travel as they are."""
    return frozenset(offset for _, kind, offset, _ in _fields(table_name) if kind == _RAW_TEXT)
