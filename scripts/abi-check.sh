#!/usr/bin/env bash
# Compares a built libvantrel.so with the 1.x interface baseline kept in
# abi/. Fails on what breaks programs built against 1.x: a removed export or
# a changed record or signature. Added exports are fine, since a minor
# version may add them.
#   scripts/abi-check.sh LIBRARY [BASELINE]
#   scripts/abi-check.sh --update LIBRARY   rewrite the baseline (only for a
#                                           new major version)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
# Only what the exports reach is described: the library's own C++ types stay
# out, so they can change freely.
describe() {  # describe LIBRARY OUTPUT
  abidw --no-corpus-path --no-show-locs --exported-interfaces-only "$1" |
    # Build folders differ between checkouts and say nothing about the ABI.
    sed -e "s| comp-dir-path='[^']*'||" -e "s|path='$here/|path='|" >"$2"
}
if [ "${1:-}" = "--update" ]; then
  describe "$2" "$here/abi/libvantrel.so.1.abi"
  exit 0
fi
if [ "${1:-}" = "--describe" ]; then
  describe "$2" "$3"
  exit 0
fi
library=$1
baseline=${2:-$here/abi/libvantrel.so.1.abi}
set +e
# No --headers-dir filter: it would also hide a field whose new type comes
# from a system header (int32_t to uint32_t).
abidiff --no-added-syms --exported-interfaces-only "$baseline" "$library"
rc=$?
set -e
# abidiff's result is a bit set: 1 error, 2 usage, 4 a change, 8 an
# incompatible change. With added exports filtered out, any change counts.
if [ "$rc" -ne 0 ]; then
  echo "abi-check: $library breaks the interface of $baseline (abidiff $rc)" >&2
  exit 1
fi
echo "abi-check: compatible with $(basename "$baseline")"
