"""The library's fifteen records as ctypes structures.

The layouts mirror include/vantrel/vantrel.h field for field (4-byte packing,
32-bit integers, IEEE doubles, fixed text fields). They are written out here
rather than parsed from the header at import time so that the package needs
no compiler or header on the user's machine; the test suite compiles a small
C program against the header and compares every offset and size, so a change
on either side fails the build instead of shifting prices silently.
"""

import ctypes

_I32 = ctypes.c_int32
_F64 = ctypes.c_double


def _text(width):
    return ctypes.c_char * width


class _Record(ctypes.Structure):
    _pack_ = 4


class BarcodeRecord(_Record):
    _fields_ = [
        ("Number", _I32),
        ("Name", _text(256)),
        ("Param1", _I32),
        ("Param2", _I32),
        ("Param3", _I32),
        ("Param4", _I32),
        ("Pattern", _text(25)),
        ("reserved", ctypes.c_ubyte * 3),
    ]


class InfoRecord(_Record):
    _fields_ = [
        ("InaText1", _text(256)),
        ("InaText2", _text(256)),
        ("ConnectType", _I32),
        ("InfText1", _text(256)),
        ("InfText2", _text(256)),
        ("InfNumber", _I32),
        ("InfText3", _text(256)),
    ]


def _plu_fields():
    fields = [
        ("Number", _I32),
        ("ItemCode", _I32),
        ("Index", _text(24)),
        ("Unit", _I32),
        ("Price", _F64),
        ("Cost", _F64),
        ("Tare", _F64),
    ]
    for bar in ("B1", "B2"):
        fields += [(bar + "_Print", _I32), (bar + "_Bar", _I32), (bar + "_BarFlag", _I32)]
    fields += [("Class", _I32), ("Name", _text(256))]
    fields += [("Text%d" % i, _text(256)) for i in range(1, 8)]
    for group in ("PS", "PC"):
        fields += [(group + "_" + part, _I32)
                   for part in ("SaleDate", "SaleTime", "PackDate", "PackTime", "ShelfDate")]
    fields += [
        ("DF_LowerSort", _I32),
        ("DF_UpperSort", _I32),
        ("DF_LowerNumber", _F64),
        ("DF_UpperNumber", _F64),
    ]
    for da in ("DA1", "DA2", "DA3", "DA4"):
        fields += [
            (da + "_Sort", _I32),
            (da + "_Day", _I32),
            (da + "_LowerLimit", _F64),
            (da + "_UpperLimit", _F64),
            (da + "_Number", _F64),
        ]
    fields += [("TaxType", _I32), ("TaxRate", _I32)]
    fields += [("SspValue%d" % i, _I32) for i in range(1, 5)]
    return fields


class PluRecord(_Record):
    _fields_ = _plu_fields()


class ClassRecord(_Record):
    _fields_ = [("Number", _I32), ("Name", _text(256)), ("Value1", _I32)]


class DeptRecord(_Record):
    _fields_ = [("Number", _I32), ("Name", _text(256))]


class UnitRecord(_Record):
    _fields_ = [("Number", _I32), ("Name", _text(256)), ("Value1", _I32), ("Value2", _F64)]


class ScpRecord(_Record):
    _fields_ = [("Value1", _I32), ("Value2", _I32), ("Value3", _I32)]


class Tr1Record(_Record):
    _fields_ = [("Number", _I32), ("Name", _text(256))]


_STAMP = [("Year", _I32), ("Month", _I32), ("Day", _I32),
          ("Hour", _I32), ("Minute", _I32), ("Second", _I32)]


class Tc1Record(_Record):
    _fields_ = ([("Number", _I32)]
                + [("Text%d" % i, _text(256)) for i in range(1, 6)]
                + [("Value1", _F64), ("Value2", _I32)]
                + _STAMP
                + [("Value3", _I32), ("Value4", _F64)])


class Ts1Record(_Record):
    _fields_ = (_STAMP
                + [("Value1", _I32), ("Text1", _text(256)),
                   ("Value2", _F64), ("Value3", _F64), ("Value4", _F64),
                   ("Value5", _I32), ("Value6", _I32)]
                + [("Text%d" % i, _text(256)) for i in range(2, 10)]
                + [("RecordNumber", _I32)])


class ReportRecord(_Record):
    _fields_ = (_STAMP
                + [("ReportNumber", _I32), ("Header8", _I32), ("Header9", _I32),
                   ("Detail1", _I32), ("Detail2", _F64),
                   ("Detail3", _I32), ("Detail4", _I32), ("Detail5", _I32),
                   ("Detail6", _F64), ("Detail7", _F64),
                   ("Detail8", _I32), ("Detail9", _I32), ("Detail10", _F64)]
                + [("Detail%d" % i, _text(256)) for i in range(11, 15)]
                + [("Detail15", _F64), ("Detail16", _text(16))])


class PrintFormatRecord(_Record):
    _fields_ = [
        ("Number", _I32),
        ("Name", _text(256)),
        ("Param1", _I32),
        ("Param2", _I32),
        ("Param3", _I32),
        ("TextA", _text(256) * 16),
        ("TextB", _text(256) * 16),
        ("Param4", _I32),
    ]


class PrintFormatItemRecord(_Record):
    _fields_ = [("Value%d" % i, _I32) for i in range(1, 13)]


class CustomRecord(_Record):
    _fields_ = [
        ("Id", _I32),
        ("Text", _text(256) * 40),
        ("Int", _I32 * 40),
        ("Dec", _F64 * 40),
    ]


class TimeRecord(_Record):
    _fields_ = _STAMP


ALL_RECORDS = (
    BarcodeRecord, InfoRecord, PluRecord, ClassRecord, DeptRecord, UnitRecord,
    ScpRecord, Tr1Record, Tc1Record, Ts1Record, ReportRecord, PrintFormatRecord,
    PrintFormatItemRecord, CustomRecord, TimeRecord,
)

__all__ = [cls.__name__ for cls in ALL_RECORDS] + ["ALL_RECORDS"]
