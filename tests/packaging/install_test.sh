#!/usr/bin/env bash
# Installs the build into a scratch prefix, moves the tree elsewhere (the
# .pc file and the CMake package must follow it), and runs what a user
# does with it: the getting-started programs built with pkg-config and
# with find_package, and the Python example, against the installed
# simulator. Usage: install_test.sh SOURCE-DIR BUILD-DIR
set -euo pipefail
src=$1
bld=$2
work=$(mktemp -d /tmp/vantrel-install-XXXXXX)
# shellcheck source=common.sh
. "$src/tests/packaging/common.sh"
trap 'stop_sim; rm -rf "$work"' EXIT

cmake --install "$bld" --prefix "$work/first" >"$work/install.log" ||
  { cat "$work/install.log" >&2; fail "cmake --install"; }
# The library and its links, with the interface version as SONAME.
lib=$(dirname "$(find "$work/first" -name libvantrel.so.1 -print -quit)")
[ -L "$lib/libvantrel.so" ] && [ -L "$lib/libvantrel.so.1" ] || fail "library links missing"
soname=$(objdump -p "$lib/libvantrel.so.1" | awk '$1 == "SONAME" { print $2 }')
[ "$soname" = libvantrel.so.1 ] || fail "SONAME is $soname"
mv "$work/first" "$work/moved"
check_installed "$work/moved" prefix
echo "install test passed"
