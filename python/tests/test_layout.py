"""The records and prototypes against the C header: a layout or signature
change on either side fails here instead of shifting fields at run time."""

import ctypes
import os
import re
import shutil
import subprocess

import pytest

from conftest import SOURCE
from vantrel import _library, records

INCLUDE = os.environ.get("VANTREL_INCLUDE_DIR", os.path.join(SOURCE, "include"))
HEADER = os.path.join(INCLUDE, "vantrel", "vantrel.h")


def _layout_program():
    lines = ["#include <stdio.h>", "#include <stddef.h>", '#include "vantrel/vantrel.h"',
             "#define FIELD(T, F) printf(#T \".\" #F \" %zu %zu\\n\", offsetof(T, F), sizeof(((T *)0)->F))",
             "int main(void) {"]
    for cls in records.ALL_RECORDS:
        name = cls.__name__
        lines.append('  printf("%s %%zu\\n", sizeof(%s));' % (name, name))
        lines += ["  FIELD(%s, %s);" % (name, field) for field, _ in cls._fields_]
    lines += ["  return 0;", "}"]
    return "\n".join(lines) + "\n"


def test_every_record_field_has_the_header_offset_and_size(tmp_path):
    cc = os.environ.get("CC") or shutil.which("cc") or shutil.which("gcc")
    assert cc, "a C compiler is needed to read the header's layout"
    source = tmp_path / "layout.c"
    source.write_text(_layout_program())
    program = tmp_path / "layout"
    subprocess.run([cc, "-std=c99", "-I", INCLUDE, str(source), "-o", str(program)],
                   check=True, timeout=60)
    from_c = subprocess.run([str(program)], check=True, capture_output=True, text=True,
                            timeout=10).stdout.splitlines()
    from_python = []
    for cls in records.ALL_RECORDS:
        from_python.append("%s %d" % (cls.__name__, ctypes.sizeof(cls)))
        for field, _ in cls._fields_:
            d = getattr(cls, field)
            from_python.append("%s.%s %d %d" % (cls.__name__, field, d.offset, d.size))
    assert from_python == from_c


def test_the_fifteen_records_are_the_headers_records():
    in_header = set(re.findall(r"typedef struct (\w+Record) \{", open(HEADER).read()))
    assert in_header == {cls.__name__ for cls in records.ALL_RECORDS}
    assert len(in_header) == 15


_C_TYPES = {
    "int": ctypes.c_int, "unsigned int": ctypes.c_uint, "long long": ctypes.c_longlong,
    "void": None,
    "char *": ctypes.c_char_p, "const char *": ctypes.c_char_p,
    "void *": ctypes.c_void_p, "const void *": ctypes.c_void_p, "KQ_Link *": ctypes.c_void_p,
    "int *": ctypes.POINTER(ctypes.c_int),
    "const VantrelField * *": ctypes.POINTER(ctypes.POINTER(_library.VantrelField)),
    "KQ_ProgressHandler": _library.ProgressHandler,
    "KQ_TraceHandler": _library.TraceHandler,
}


def _c_type(text):
    text = re.sub(r"\s*\*", " *", re.sub(r"\s+", " ", text)).strip()
    record = re.fullmatch(r"(?:const )?(\w+Record) \*", text)
    if record:
        return ctypes.POINTER(getattr(records, record.group(1)))
    if text not in _C_TYPES:
        pytest.fail("no ctypes type known for the C type %r" % text)
    return _C_TYPES[text]


def _header_exports():
    text = re.sub(r"/\*.*?\*/", " ", open(HEADER).read(), flags=re.S)
    found = {}
    for m in re.finditer(r"VANTREL_API\s+([^;(]*?)\b(\w+)\s*\(([^)]*)\)\s*;", text):
        result = m.group(1).replace("VANTREL_CALL", "").strip()
        params = [p.strip() for p in m.group(3).split(",")]
        params = [] if params == ["void"] else params
        # Each parameter is its type followed by its name.
        types = [re.sub(r"\w+$", "", p).strip() for p in params]
        found[m.group(2)] = (_c_type(result), [_c_type(t) for t in types])
    return found


def test_every_export_is_declared_with_the_header_types():
    header = _header_exports()
    assert len(header) > 150
    missing = sorted(set(header) - set(_library.PROTOTYPES))
    unknown = sorted(set(_library.PROTOTYPES) - set(header))
    assert (missing, unknown) == ([], [])
    wrong = {name: (proto, header[name]) for name, proto in _library.PROTOTYPES.items()
             if (proto[0], list(proto[1])) != (header[name][0], header[name][1])}
    assert wrong == {}


def test_package_version_is_the_library_version():
    import vantrel
    text = open(os.path.join(INCLUDE, "vantrel", "version.h")).read()
    parts = [re.search(r"VANTREL_VERSION_%s (\d+)" % p, text).group(1)
             for p in ("MAJOR", "MINOR", "PATCH")]
    assert vantrel.__version__ == ".".join(parts)
