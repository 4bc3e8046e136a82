#!/usr/bin/env bash
# The interface check can fail: a small library built from a copy of the
# public header passes against its own baseline with an export added, and
# fails with a record's field changed or an export removed.
# Usage: abi_check_selftest.sh SOURCE-DIR
set -euo pipefail
src=$1
work=$(mktemp -d /tmp/vantrel-abi-XXXXXX)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT

build() {  # build NAME HEADER-DIR [CFLAGS...]
  local name=$1 headers=$2
  shift 2
  cat >"$work/$name.c" <<'C'
#include <vantrel/vantrel.h>
VANTREL_API int KQ_InitPLU(PluRecord *record) { return record->Number; }
VANTREL_API int KQ_GetNextPLU(KQ_Link *link, PluRecord *record) { return link != 0 && record; }
#ifdef ADDED
VANTREL_API int KQ_InitUnit(UnitRecord *record) { return record->Number; }
#endif
#ifndef REMOVED
VANTREL_API int KQ_InitDept(DeptRecord *record) { return record->Number; }
#endif
C
  cc -g -shared -fPIC -fvisibility=hidden "$@" -I"$headers" -o "$work/$name.so" "$work/$name.c"
}

mkdir -p "$work/changed/vantrel"
cp "$src/include/vantrel/"*.h "$work/changed/vantrel/"
# Same size, another type: the kind of change a layout check cannot see.
sed -i '0,/^    int32_t Unit;$/s//    uint32_t Unit;/' "$work/changed/vantrel/vantrel.h"
cmp -s "$src/include/vantrel/vantrel.h" "$work/changed/vantrel/vantrel.h" &&
  { echo "FAIL: the header edit did not apply" >&2; exit 1; }

build base "$src/include"
build added "$src/include" -DADDED
build removed "$src/include" -DREMOVED
build changed "$work/changed"
"$src/scripts/abi-check.sh" --describe "$work/base.so" "$work/base.abi"

check() { "$src/scripts/abi-check.sh" "$work/$1.so" "$work/base.abi" >"$work/$1.log" 2>&1; }
check added || { cat "$work/added.log" >&2; echo "FAIL: an added export was refused" >&2; exit 1; }
if check removed; then echo "FAIL: a removed export passed" >&2; exit 1; fi
if check changed; then echo "FAIL: a changed record passed" >&2; exit 1; fi
grep -q "Unit" "$work/changed.log" || { cat "$work/changed.log" >&2; echo "FAIL: the report does not name the field" >&2; exit 1; }
echo "abi check self-test passed"
