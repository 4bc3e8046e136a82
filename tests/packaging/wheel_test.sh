#!/usr/bin/env bash
# The wheel with the library inside installs into a fresh venv (no system
# site-packages) with pip and no index, and the getting-started Python
# example then does its put and get against the simulator with no variable
# telling the package where anything is. Usage:
#   wheel_test.sh SOURCE-DIR WHEEL PYTHON SIMULATOR
set -euo pipefail
src=$1
wheel=$2
python=$3
simulator=$4
work=$(mktemp -d /tmp/vantrel-wheel-XXXXXX)
# shellcheck source=common.sh
. "$src/tests/packaging/common.sh"
trap 'stop_sim; rm -rf "$work"' EXIT

version=$(version_from_header)
[ "$(basename "$wheel")" = "vantrel-$version-py3-none-linux_$(uname -m).whl" ] ||
  fail "the wheel is named $(basename "$wheel")"
# Nothing from this environment may help the package find its library.
clean=(env -u VANTREL_LIBRARY -u LD_LIBRARY_PATH -u PYTHONPATH -u PYTHONHOME
  -u PIP_INDEX_URL -u PIP_EXTRA_INDEX_URL -u PIP_FIND_LINKS -u VIRTUAL_ENV)
"${clean[@]}" "$python" -m venv "$work/venv" >"$work/venv.log" 2>&1 ||
  { cat "$work/venv.log" >&2; fail "python -m venv"; }
"${clean[@]}" "$work/venv/bin/python" -m pip install --no-index --disable-pip-version-check \
  "$wheel" >"$work/pip.log" 2>&1 || { cat "$work/pip.log" >&2; fail "pip install"; }

extract hello.py >"$work/hello.py"
[ -s "$work/hello.py" ] || fail "the getting-started page lost hello.py"
start_sim "$simulator" 1
# From a folder of its own, so that no package beside the script is taken.
mkdir "$work/elsewhere"
out=$(cd "$work/elsewhere" && timeout 60 "${clean[@]}" "$work/venv/bin/python" "$work/hello.py" \
  "${addresses[0]}" 2>&1) || fail "hello.py failed: $out"
[ "$out" = "$(hello_output "$version")" ] || fail "hello.py printed: $out"
loaded=$(cd "$work/elsewhere" && "${clean[@]}" "$work/venv/bin/python" -c \
  'import vantrel._library as l; l.load(); print(l._library._name)')
case $loaded in
  "$work"/venv/lib/python3*/site-packages/vantrel/libvantrel.so.1) ;;
  *) fail "the package loaded $loaded, not the library of the wheel" ;;
esac
stop_sim
echo "wheel test passed"
