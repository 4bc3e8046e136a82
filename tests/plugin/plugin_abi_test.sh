#!/usr/bin/env bash
# Where the core finds its window plugin, and that it refuses one of an
# older interface number: a copy of the library in a scratch folder, a fake
# plugin beside it or in its private folder, and a window run in a child
# process with a display named (no display is opened: the fake's start
# fails, and the run goes on headless).
# Usage: plugin_abi_test.sh LIBRARY PROBE CURRENT-PLUGIN OLD-PLUGIN MAJOR
#          SHORT-PLUGIN TRUNCATED-PLUGIN
set -euo pipefail
library=$1 probe=$2 current=$3 old=$4 major=$5 short=$6 truncated=$7
work=$(mktemp -d /tmp/vantrel-plugin-XXXXXX)
trap 'rm -rf "$work"' EXIT
failed=0

# case NAME PLUGIN PLACE DISPLAY EXPECTED
case_() {
  local name=$1 plugin=$2 place=$3 display=$4 expected=$5 dir out
  dir="$work/$name"
  mkdir -p "$dir/vantrel-$major"
  cp "$library" "$dir/libvantrel.so.1"
  case $place in
    private) cp "$plugin" "$dir/vantrel-$major/libvantrel-gtk.so" ;;
    beside) cp "$plugin" "$dir/libvantrel-gtk.so" ;;
    other-major) mkdir -p "$dir/vantrel-0" && cp "$plugin" "$dir/vantrel-0/libvantrel-gtk.so" ;;
  esac
  out=$(env -u WAYLAND_DISPLAY DISPLAY="$display" timeout 60 "$probe" "$dir/libvantrel.so.1" 2>&1) ||
    out="$out (exit $?)"
  if [ "$out" != "$expected" ]; then
    printf 'FAIL %s:\n--- expected\n%s\n--- got\n%s\n' "$name" "$expected" "$out" >&2
    failed=1
  fi
}

started=$'plugin entry\nplugin start\nwindow:1'
case_ private-current "$current" private :99 "$started"
case_ beside-current "$current" beside :99 "$started"
# Read, refused before it is started, and the run still happens.
case_ private-old "$old" private :99 $'plugin entry\nwindow:1'
# A table of this version made before the optional entries is started; one
# shorter than that is refused like an older version.
case_ private-short "$short" private :99 "$started"
case_ private-truncated "$truncated" private :99 $'plugin entry\nwindow:1'
# Another major version's folder is not looked at.
case_ other-major "$current" other-major :99 'window:1'
# Without a display no plugin is even loaded.
case_ no-display "$current" private '' 'window:1'
[ $failed -eq 0 ] && echo "plugin test passed"
exit $failed
