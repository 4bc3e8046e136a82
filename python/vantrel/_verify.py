"""What a scale holds against what was sent to it, field by field as the
wire carries them: integers as they are, texts as the bytes after the code
page, reals as the decimals the library writes for them (a scale that keeps
19.99 as "1999,2" holds 19.99; one that turned it into "1,0" does not).
"""

import struct

from ._layout import REAL, layout_of
from .errors import Difference
from .records import PrintFormatItemRecord, PrintFormatRecord

# -- the library's real writer -------------------------------------------
# A real travels as M,D: the decimal count D is how often |x| can be
# multiplied by ten (rounding each time) before it passes 999999.9, at most
# seven times; M is x times 10^D rounded half away from zero. What a
# faithful scale gives back is M / 10^D.

_DECIMAL_LIMIT = 999999.9
_POW10 = [float("1e%d" % k) for k in range(8)]
_bounds = None


def _stepped(a, steps):
    for _ in range(steps):
        a *= 10.0
    return a


def _step_bound(steps):
    """The greatest non-negative double a with `steps` steps within the limit:
    positive doubles order like their bit patterns."""
    def double(bits):
        return struct.unpack("=d", struct.pack("=Q", bits))[0]
    low, high = 0, struct.unpack("=Q", struct.pack("=d", _DECIMAL_LIMIT))[0]
    while low < high:
        mid = low + (high - low + 1) // 2
        if _stepped(double(mid), steps) <= _DECIMAL_LIMIT:
            low = mid
        else:
            high = mid - 1
    return double(low)


def wire_real(x):
    """(M, D) of the real x as the library writes it."""
    global _bounds
    if not x <= 9999999.0:
        return 0, 0
    if x > -2147483649.0 and int(x) == x:
        return int(x), 0
    if _bounds is None:
        _bounds = [_step_bound(k) for k in range(7)]
    decimals = sum(abs(x) <= bound for bound in _bounds)
    scaled = x * _POW10[decimals]
    if not scaled > -2147483648.5:
        return 0, 0
    whole = int(scaled)
    fraction = scaled - whole
    if fraction >= 0.5:
        whole += 1
    elif fraction <= -0.5:
        whole -= 1
    if whole < -(1 << 31) or whole == 0:
        return 0, 0
    return whole, decimals


def carried_real(x):
    """The value a scale that keeps the digits it was sent gives back for x."""
    m, d = wire_real(x)
    return m / _POW10[d] if d else float(m)


# -- comparing records ----------------------------------------------------

def _show(value, encoding):
    if isinstance(value, bytes) and encoding is not None:
        try:
            return value.decode(encoding)
        except UnicodeDecodeError:
            pass
    return value


def record_differences(layout, key, sent, held, encoding, prefix=""):
    """The fields of two packed tuples that differ as the wire carries them."""
    out = []
    for slot in layout.slots.values():
        for j in range(slot.count or 1):
            i = slot.index + j
            a, b = sent[i], held[i]
            if a == b:
                continue
            if slot.is_text:
                a, b = a.partition(b"\0")[0], b.partition(b"\0")[0]
            elif slot.kind == REAL:
                a = carried_real(a)
            if a != b:
                name = slot.name if slot.count is None else "%s[%d]" % (slot.name, j)
                out.append(Difference(key, prefix + name, _show(a, encoding), _show(b, encoding)))
    return out


def differences(layout, key, sent, held, encoding):
    """sent and held: packed tuples of records; the differences of every
    sent record against the held record with the same key (a Key)."""
    key_index = key.index
    by_key = {t[key_index]: t for t in held}
    out = []
    for t in sent:
        key = t[key_index]
        h = by_key.get(key)
        if isinstance(key, bytes):
            key = _show(key.partition(b"\0")[0], encoding)
        if h is None:
            out.append(Difference(key, None, None, None))
        elif h != t:
            out += record_differences(layout, key, t, h, encoding)
    return out


def format_differences(sent, held, key, encoding):
    """Print formats with their items: sent and held are lists of
    (format tuple, [item tuples])."""
    formats = layout_of(PrintFormatRecord)
    items = layout_of(PrintFormatItemRecord)
    key_index = key.index
    by_key = {f[key_index]: (f, elements) for f, elements in held}
    out = []
    for f, elements in sent:
        key = f[key_index]
        found = by_key.get(key)
        if found is None:
            out.append(Difference(key, None, None, None))
            continue
        out += record_differences(formats, key, f, found[0], encoding)
        if len(elements) != len(found[1]):
            out.append(Difference(key, "items", "%d items" % len(elements),
                                  "%d items" % len(found[1])))
            continue
        for j, (a, b) in enumerate(zip(elements, found[1])):
            if a != b:
                out += record_differences(items, key, a, b, None, "items[%d]." % j)
    return out
