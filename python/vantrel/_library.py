"""Finding and loading the shared library, and the prototype of every export.

Every export is declared with its argument and result types, so that ctypes
checks what a caller passes (a wrong record type raises instead of writing
past a smaller structure) and 64-bit link handles are never cut to an int.
"""

import ctypes
import ctypes.util
import os
import sys
import threading

from . import records as r

ENV_LIBRARY = "VANTREL_LIBRARY"

if os.name == "nt":
    LIBRARY_NAMES = ("Vantrel.dll",)
    # The exports use the system's calling convention on 32-bit Windows;
    # WinDLL and WINFUNCTYPE are the plain C convention on 64-bit Windows.
    _Loader = ctypes.WinDLL
    FUNCTYPE = ctypes.WINFUNCTYPE
elif sys.platform == "darwin":
    LIBRARY_NAMES = ("libvantrel.1.dylib", "libvantrel.dylib")
    _Loader = ctypes.CDLL
    FUNCTYPE = ctypes.CFUNCTYPE
else:
    LIBRARY_NAMES = ("libvantrel.so.1",)
    _Loader = ctypes.CDLL
    FUNCTYPE = ctypes.CFUNCTYPE

LINK = ctypes.c_void_p
INT = ctypes.c_int
UINT = ctypes.c_uint
LONGLONG = ctypes.c_longlong
STR = ctypes.c_char_p
VOIDP = ctypes.c_void_p
P = ctypes.POINTER

# void (*)(void *user, int event, int row, int column, const char *text)
ProgressHandler = FUNCTYPE(None, VOIDP, INT, INT, INT, STR)
# void (*)(void *user, const char *line)
TraceHandler = FUNCTYPE(None, VOIDP, STR)


class VantrelField(ctypes.Structure):
    """One field of a table, as Vantrel_GetFields describes it."""
    _fields_ = [("name", ctypes.c_char_p), ("type", INT), ("width", INT), ("offset", INT),
                ("position", INT), ("flags", INT)]


_FLAT = {
    "Barcode": r.BarcodeRecord, "PLU": r.PluRecord, "Class": r.ClassRecord,
    "Dept": r.DeptRecord, "Unit": r.UnitRecord, "SCP": r.ScpRecord,
    "TR1": r.Tr1Record, "TC1": r.Tc1Record, "TS1": r.Ts1Record,
    "Custom": r.CustomRecord,
}


def _prototypes():
    """name -> (result type, [argument types])."""
    p = {}
    for name, rec in _FLAT.items():
        p["KQ_Init" + name] = (INT, [P(rec)])
        p["KQ_Clear" + name] = (INT, [LINK, INT])
        p["KQ_SetFirst" + name] = (INT, [])
        p["KQ_SetNext" + name] = (INT, [P(rec)])
        p["KQ_Set" + name] = (INT, [LINK])
        p["KQ_Get" + name] = (INT, [LINK, INT])
        p["KQ_GetFirst" + name] = (INT, [LINK])
        p["KQ_GetNext" + name] = (INT, [LINK, P(rec)])
    p.update({
        "KQ_GetTS1_Clear": (INT, [LINK]),
        "KQ_InitReport": (INT, [P(r.ReportRecord)]),
        "KQ_ClearReport": (INT, [LINK, INT]),
        "KQ_GetReport": (INT, [LINK, INT]),
        "KQ_GetReport_Clear": (INT, [LINK]),
        "KQ_GetFirstReport": (INT, [LINK]),
        "KQ_GetNextReport": (INT, [LINK, P(r.ReportRecord)]),
        "KQ_InitPrintFormat": (INT, [P(r.PrintFormatRecord)]),
        "KQ_InitPrintFormatItem": (INT, [P(r.PrintFormatItemRecord)]),
        "KQ_ClearPrintFormat": (INT, [LINK, INT]),
        "KQ_SetFirstPrintFormat": (INT, []),
        "KQ_SetNextPrintFormat": (INT, [P(r.PrintFormatRecord)]),
        "KQ_SetFirstPrintFormatItem": (INT, [INT]),
        "KQ_SetNextPrintFormatItem": (INT, [INT, P(r.PrintFormatItemRecord)]),
        "KQ_SetPrintFormat": (INT, [LINK]),
        "KQ_GetPrintFormat": (INT, [LINK, INT]),
        "KQ_GetFirstPrintFormat": (INT, [LINK]),
        "KQ_GetNextPrintFormat": (INT, [LINK, P(r.PrintFormatRecord)]),
        "KQ_GetFirstPrintFormatItem": (INT, [LINK, INT]),
        "KQ_GetNextPrintFormatItem": (INT, [LINK, INT, P(r.PrintFormatItemRecord)]),
        "KQ_LoadCustom": (INT, [STR]),
        "KQ_LoadFont": (INT, [STR]),
        "KQ_ClearFont": (INT, [LINK]),
        "KQ_SetFont": (INT, [LINK]),
        "KQ_LoadBitmap": (INT, [INT, STR]),
        "KQ_ClearBitmap": (INT, [LINK, INT]),
        "KQ_SetBitmap": (INT, [LINK]),
        # code pages
        "KQ_GB2312toUTF8": (INT, [STR, ctypes.c_char_p]),
        "KQ_UTF8toGB2312": (INT, [STR, ctypes.c_char_p]),
        # links
        "KQ_Connect": (LINK, [STR, INT, INT, INT, INT, INT]),
        "KQ_Connect_NoCheck": (LINK, [STR, INT, INT, INT, INT, INT]),
        "KQ_Close": (None, [LINK]),
        "KQ_IsConnected": (INT, [LINK]),
        "KQ_GetPeerName": (INT, [LINK, ctypes.c_char_p, UINT]),
        "KQ_GetSockName": (INT, [LINK, ctypes.c_char_p, UINT]),
        "KQ_GetTargetName": (INT, [LINK, ctypes.c_char_p, UINT]),
        "KQ_SetConnectType": (INT, [LINK, INT]),
        "KQ_SetDownloadConfirm": (INT, [LINK, INT]),
        "KQ_SetTransferDeadline": (INT, [LINK, INT]),
        "KQ_SetUploadLimits": (INT, [LONGLONG, LONGLONG, LONGLONG]),
        "KQ_GetLastError": (INT, []),
        "KQ_SetTraceHandler": (INT, [TraceHandler, VOIDP]),
        "KQ_OpenSerialPort": (LINK, [INT] * 9),
        "KQ_OpenSerialDevice": (LINK, [STR] + [INT] * 8),
        "KQ_OpenUsb": (LINK, [INT] * 6),
        "KQ_OpenFile": (LINK, [STR, STR]),
        # discovery
        "KQ_FindDeviceUDP": (INT, [INT, INT, INT]),
        "KQ_FindFirstDeviceUDP": (INT, []),
        "KQ_FindNextDeviceUDP": (INT, [ctypes.c_char_p, UINT]),
        "KQ_FindDeviceTCP": (INT, [INT]),
        "KQ_FindNextDeviceTCP": (LINK, [INT, INT, INT, INT]),
        "KQ_EndFindDeviceTCP": (INT, []),
        # device list
        "KQ_AddDevice": (INT, [LINK]),
        "KQ_AddDevice_NoCheck": (INT, [LINK]),
        "KQ_DeviceCount": (INT, []),
        "KQ_ResetDevice": (INT, []),
        "KQ_FreeDevice": (None, []),
        "KQ_GetDeviceResult": (INT, [INT]),
        "KQ_GetDeviceError": (INT, [INT]),
        # single values
        "KQ_InitInfo": (INT, [P(r.InfoRecord)]),
        "KQ_SetInfo": (INT, [LINK, P(r.InfoRecord)]),
        "KQ_GetInfo": (INT, [LINK, P(r.InfoRecord)]),
        "KQ_InitTime": (INT, [P(r.TimeRecord)]),
        "KQ_SetTime": (INT, [LINK, P(r.TimeRecord)]),
        "KQ_GetTime": (INT, [LINK, P(r.TimeRecord)]),
        "KQ_SetRWSpec": (INT, [LINK, INT, INT]),
        "KQ_GetRWSpec": (INT, [LINK, INT, P(INT)]),
        "KQ_SetRWText": (INT, [LINK, INT, STR]),
        "KQ_GetRWText": (INT, [LINK, INT, ctypes.c_char_p]),
        "KQ_SetPassword": (INT, [LINK, INT, INT]),
        # window variants
        "KQ_SetProgressHandler": (INT, [ProgressHandler, VOIDP]),
        "KQ_CancelWindowRun": (None, []),
        "KQ_SetSF_Window": (INT, [VOIDP, INT]),
        "KQ_GetTS1_Clear_Window": (INT, [VOIDP, INT]),
        "KQ_GetReport_Clear_Window": (INT, [VOIDP, INT]),
        # string mode and command files
        "KQs_String_Init": (INT, []),
        "KQs_String_Add_PLU": (INT, [STR]),
        "KQs_ToScale_Device_PLU": (INT, [STR, STR]),
        "KQs_ToScale_Device_List_PLU": (INT, [STR, STR, STR]),
        "KQs_FromScale_Device_PLU": (INT, [STR, STR]),
        "KQs_FromScale_Device_Report": (INT, [STR, STR]),
        "Vantrel_TxDevice": (INT, [STR, STR]),
        "Vantrel_TxList": (INT, [STR, STR]),
        "StringFormat_Test": (INT, [STR, STR]),
        "StringFormat_Clear": (None, []),
        "Vantrel_Version": (STR, []),
        "Vantrel_GetFields": (INT, [STR, P(P(VantrelField))]),
        "Vantrel_SetNextRecords": (INT, [STR, VOIDP, INT]),
    })
    for name in ("PLU", "TC1", "TS1", "PrintFormat", "Font", "Bitmap"):
        p["KQ_Set%s_Window" % name] = (INT, [VOIDP, INT])
    for name in ("PLU", "TC1", "TS1", "Report", "PrintFormat"):
        p["KQ_Get%s_Window" % name] = (INT, [INT, VOIDP, INT])
    return p


PROTOTYPES = _prototypes()


# Written by `cmake --install` beside the package outside /usr: the path of
# the prefix's library relative to the package's folder, so that a moved
# prefix still finds its own library.
PREFIX_LIBRARY_FILE = "_prefix_library.txt"


def candidate_paths():
    """Where the library is looked for, in order: the path in VANTREL_LIBRARY;
    the library inside the package (a wheel); the library of the prefix the
    package was installed into; the system's library search."""
    override = os.environ.get(ENV_LIBRARY)
    if override:
        return [override]
    here = os.path.dirname(os.path.abspath(__file__))
    paths = [os.path.join(here, name) for name in LIBRARY_NAMES]
    try:
        with open(os.path.join(here, PREFIX_LIBRARY_FILE), encoding="utf-8") as f:
            paths.append(os.path.normpath(os.path.join(here, f.read().strip())))
    except OSError:
        pass
    paths = [p for p in paths if os.path.exists(p)]
    # Bare names go through the system's own library search.
    paths += list(LIBRARY_NAMES)
    found = ctypes.util.find_library("vantrel") or ctypes.util.find_library("Vantrel")
    if found:
        paths.append(found)
    return paths


_lock = threading.Lock()
_library = None
# Called with the library once it is loaded, before anyone else uses it.
ON_LOAD = []


def load():
    """The loaded library with every prototype applied (loaded once)."""
    global _library
    with _lock:
        if _library is not None:
            return _library
        errors = []
        for path in candidate_paths():
            try:
                lib = _Loader(path, use_errno=True)
            except OSError as e:
                errors.append("%s: %s" % (path, e))
                continue
            _declare(lib)
            for hook in ON_LOAD:
                hook(lib)
            _library = lib
            return lib
        hint = "set %s to the library's path" % ENV_LIBRARY
        raise OSError("the vantrel library was not found (%s); tried %s"
                      % (hint, "; ".join(errors)))


def _declare(lib):
    for name, (restype, argtypes) in PROTOTYPES.items():
        try:
            fn = getattr(lib, name)
        except AttributeError:
            # An older library without a newer export: the call that needs it
            # reports that, everything else keeps working.
            continue
        fn.restype = restype
        fn.argtypes = argtypes


def function(name):
    lib = load()
    if name not in PROTOTYPES:
        raise AttributeError("%s is not an export of the vantrel library" % name)
    try:
        return getattr(lib, name)
    except AttributeError:
        raise AttributeError("this vantrel library has no %s; a newer one is needed" % name) from None
