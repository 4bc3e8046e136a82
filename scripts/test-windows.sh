#!/usr/bin/env bash
# The Windows library under Wine: cross-builds Vantrel.dll and its test
# programs for x86_64 and i686, then, in a fresh Wine prefix inside the
# build folder, checks the DLLs' import and export tables and runs the test
# programs, with the scale simulator running natively on Linux (started and
# stopped from here through the broker). Usage:
#   scripts/test-windows.sh [linux-build-dir] [windows-build-dir]
# The Linux build must hold vantrel-sim, libvantrel.so and the Linux side
# of the run (sim_broker, broker_check, pty_scale). Wine's output
# goes to files only; every run is bounded by a time-out.
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
linux_build=$(cd "${1:-$root/build}" && pwd)
out=${2:-$root/build-windows}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
mkdir -p "$out"
out=$(cd "$out" && pwd)
logs=$out/logs
rm -rf "$logs"
mkdir -p "$logs"
arches=(x86_64 i686)

failures=()
pass() { echo "PASS $1"; }
fail() {
  echo "FAIL $1${2:+: $2}"
  failures+=("$1")
}

# ---- cross builds, both at once --------------------------------------------
# -O2, not -O3: GCC 12 sees overlapping copies in inlined std::string code at
# -O3 that are not there (-Wrestrict), which -Werror would turn into errors;
# the library is clean at -O3, four places in the window tests are not yet.
build_pids=()
for arch in "${arches[@]}"; do
  (
    cmake -S "$root" -B "$out/$arch" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-$arch.cmake" \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
      -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DVANTREL_WERROR=ON -DVANTREL_TESTS=OFF \
      -DVANTREL_BENCH=OFF -DVANTREL_UNIT_ONLY=ON &&
      cmake --build "$out/$arch" -j "$jobs"
  ) >"$logs/build-$arch.log" 2>&1 &
  build_pids+=($!)
done
# The Linux side of the run comes with the Linux build (tests/windows/).
for helper in sim_broker broker_check pty_scale; do
  [ -x "$linux_build/$helper" ] || fail "linux-$helper" "not in $linux_build: build the Linux tree first"
done
# The tests read the simulator's dump through the broker: it must reach a
# slow reader whole, ended in order, not cut off by a reset.
if timeout 60 "$linux_build/broker_check" "$linux_build/sim_broker" "$out" >"$logs/broker-check.log" 2>&1; then
  pass broker-check
else
  fail broker-check "see $logs/broker-check.log"
  cat "$logs/broker-check.log"
fi
built=1
for i in "${!arches[@]}"; do
  if wait "${build_pids[$i]}"; then
    pass "build-${arches[$i]}"
  else
    fail "build-${arches[$i]}" "see $logs/build-${arches[$i]}.log"
    tail -30 "$logs/build-${arches[$i]}.log"
    built=0
  fi
done
if [ "$built" = 0 ]; then
  echo "test-windows: the cross builds failed" >&2
  exit 1
fi

# ---- the tables of the DLLs -------------------------------------------------
# Only DLLs every Windows installation has; anything else (libstdc++,
# libwinpthread, libgcc) would have to be shipped beside Vantrel.dll.
system_dlls='^(kernel32|user32|gdi32|comctl32|ws2_32|msvcrt|advapi32|shell32|ole32|oleaut32|comdlg32|uxtheme)\.dll$'
nm -D --defined-only "$linux_build"/libvantrel.so | awk '{print $3}' | sort -u >"$logs/linux-exports.txt"
for arch in "${arches[@]}"; do
  dll=$out/$arch/Vantrel.dll
  "$arch-w64-mingw32-objdump" -p "$dll" >"$logs/objdump-$arch.txt"
  imports=$(sed -n 's/^\tDLL Name: //p' "$logs/objdump-$arch.txt" | tr 'A-Z' 'a-z')
  bad=$(echo "$imports" | grep -Ev "$system_dlls" || true)
  if [ -z "$imports" ]; then
    fail "imports-$arch" "no import table read"
  elif [ -n "$bad" ]; then
    fail "imports-$arch" "non-system DLLs: $(echo $bad)"
  else
    pass "imports-$arch ($(echo $imports))"
  fi
  sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' "$logs/objdump-$arch.txt" |
    sed -n 's/^\t\[ *[0-9]*\] //p' | sort -u >"$logs/exports-$arch.txt"
  if [ ! -s "$logs/exports-$arch.txt" ]; then
    fail "exports-$arch" "no export table read"
  elif diff -u "$logs/linux-exports.txt" "$logs/exports-$arch.txt" >"$logs/exports-$arch.diff"; then
    pass "exports-$arch ($(wc -l <"$logs/exports-$arch.txt") names, as on Linux)"
  else
    fail "exports-$arch" "differs from libvantrel.so, see $logs/exports-$arch.diff"
    head -20 "$logs/exports-$arch.diff"
  fi
done

# ---- what ships beside the DLL ----------------------------------------------
# The DLL stripped, its debug information in Vantrel.dll.debug behind a debug
# link; the licence in its version resource; the sample Vantrel.lang and
# Vantrel.ini beside it; and the wheel, which pip installs for this
# architecture's Windows (and no other) with the DLL inside the package.
for arch in "${arches[@]}"; do
  dir=$out/$arch
  tag=win_amd64 other=win32
  [ "$arch" = x86_64 ] || { tag=win32 other=win_amd64; }
  wheel=$dir/vantrel-$(sed -n 's/^__version__ = "\(.*\)"$/\1/p' "$root/python/vantrel/_version.py")-py3-none-$tag.whl
  wrong=()
  sections=$("$arch-w64-mingw32-objdump" -h "$dir/Vantrel.dll")
  grep -q ' \.debug_' <<<"$sections" && wrong+=("debug information inside")
  grep -q ' \.gnu_debuglink ' <<<"$sections" || wrong+=("no debug link")
  "$arch-w64-mingw32-objdump" -h "$dir/Vantrel.dll.debug" 2>/dev/null | grep -q ' \.debug_info ' ||
    wrong+=("no debug file")
  strings -el "$dir/Vantrel.dll" | grep -q 'SPDX-License-Identifier: MIT' || wrong+=("no licence in the version resource")
  cmp -s "$dir/Vantrel.lang" "$root/docs/samples/Vantrel.lang" && cmp -s "$dir/Vantrel.ini" "$root/docs/samples/Vantrel.ini" ||
    wrong+=("no sample files")
  pip_target() { # pip_target PLATFORM FOLDER
    python3 -m pip install --no-index --no-deps --disable-pip-version-check --quiet --only-binary=:all: \
      --python-version 3.11 --platform "$1" --target "$2" "$wheel" >>"$logs/wheel-$arch.log" 2>&1
  }
  rm -rf "$dir/wheel-check"
  pip_target "$tag" "$dir/wheel-check/ok" && [ -f "$dir/wheel-check/ok/vantrel/Vantrel.dll" ] ||
    wrong+=("the wheel does not install for $tag")
  pip_target "$other" "$dir/wheel-check/other" && wrong+=("the wheel installs for $other")
  if [ ${#wrong[@]} -eq 0 ]; then
    pass "shipped-$arch ($(stat -c %s "$dir/Vantrel.dll") bytes, debug in Vantrel.dll.debug, $(basename "$wheel"))"
  else
    fail "shipped-$arch" "$(IFS=';'; echo "${wrong[*]}")"
  fi
done

# ---- Wine ------------------------------------------------------------------
# Without a display the library's windows cannot be made and window runs go
# headless, as the test programs expect; only the window test gets an X
# server of its own.
unset DISPLAY WAYLAND_DISPLAY
export WINEPREFIX=$out/wineprefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES='mscoree,mshtml='
wine64=/usr/lib/wine/wine64
wine32=/usr/lib/wine/wine
rm -rf "$WINEPREFIX"
broker_pid=
xvfb_pid=
pty_pid=
cleanup() {
  [ -n "$broker_pid" ] && kill "$broker_pid" 2>/dev/null && wait "$broker_pid" 2>/dev/null
  [ -n "$pty_pid" ] && kill "$pty_pid" 2>/dev/null && wait "$pty_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  # Ends the server of this prefix only, and with it whatever still runs in it.
  WINEPREFIX=$out/wineprefix timeout 30 wineserver -k >/dev/null 2>&1 || true
  WINEPREFIX=$out/wineprefix timeout 30 wineserver -w >/dev/null 2>&1 || true
}
trap cleanup EXIT
# One server for the whole run, so each program does not pay its start.
wineserver -p >"$logs/wineserver.log" 2>&1
if ! timeout 180 "$wine64" wineboot -i >"$logs/wineboot.log" 2>&1; then
  fail wineboot "see $logs/wineboot.log"
  exit 1
fi

"$linux_build/sim_broker" "$linux_build/vantrel-sim" "$WINEPREFIX" "$out/broker.port" \
  >"$logs/broker.log" 2>&1 &
broker_pid=$!
for _ in $(seq 1 100); do
  [ -s "$out/broker.port" ] && break
  sleep 0.1
done
export VANTREL_SIM_BROKER=$(cat "$out/broker.port" 2>/dev/null)

wine_of() { [ "$1" = x86_64 ] && echo "$wine64" || echo "$wine32"; }

# Runs one Windows program; its output must show a passing GoogleTest run,
# since Wine without the 32-bit loader prints nothing and exits 0. A command
# in gtest_launcher, when set, starts it.
gtest_launcher=()
run_gtest() { # name arch seconds program args...
  local name=$1 arch=$2 seconds=$3 program=$4
  shift 4
  local log=$logs/$name-$arch.log
  (cd "$(dirname "$program")" &&
    ${gtest_launcher[@]+"${gtest_launcher[@]}"} timeout "$seconds" "$(wine_of "$arch")" "$program" "$@" >"$log" 2>&1)
  local rc=$?
  local passed
  passed=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\{0,1\}\..*/\1/p' "$log" | tail -1)
  if [ "$rc" -eq 0 ] && [ -n "$passed" ] && [ "$passed" -gt 0 ] && ! grep -q '^\[  FAILED  \]' "$log"; then
    pass "$name-$arch ($passed tests)"
  else
    fail "$name-$arch" "exit $rc, see $log"
    grep -E '^\[  FAILED  \]|Failure|exception' "$log" | head -20
  fi
}

# Left out under Wine: FIFOs, which Windows does not have; GB18030's
# four-byte forms, since Wine has no code page 54936 (Windows has, and the
# library falls back to its GBK part, code page 936, only where it lacks it);
# a flood of a
# million one-byte receives, each a round trip to the Wine server (minutes,
# where Linux takes a second); and the trace printed to standard output,
# which a Windows C runtime writes in text mode, CR before every LF.
unit_filter='-FontBitmapTest.SlotsOutsideOneToFifteenAreRefusedBeforeOpening:ReadFiles.DevicesPipesAndHugeFilesAreRefused:DisplayText.KeepsUtf8AndDecodesEverythingElseFromGb18030'
integration_filter='-FlowControl.AScaleThatNeverStopsSendingAnythingButAReplyIsGivenUpOn:FlowControl.TheHostsTraceHandlerTakesEveryLineAndStandardOutputStaysEmpty'
for arch in "${arches[@]}"; do
  run_gtest unit "$arch" 300 "$out/$arch/unit_tests.exe" --gtest_filter="$unit_filter"
  run_gtest integration "$arch" 600 "$out/$arch/integration_tests.exe" --gtest_filter="$integration_filter"
  run_gtest usb "$arch" 120 "$out/$arch/usb_tests.exe"
done

# COM5 of the prefix is a pseudo-terminal; its Linux end plays the scale
# and reads back with tcgetattr what the DCB made of the port's settings.
"$linux_build/pty_scale" "$WINEPREFIX/dosdevices/com5" "$out/pty.ready" >"$logs/pty-scale.log" 2>&1 &
pty_pid=$!
for _ in $(seq 1 100); do
  [ -s "$out/pty.ready" ] && break
  sleep 0.1
done
for arch in "${arches[@]}"; do
  run_gtest serial "$arch" 120 "$out/$arch/serial_tests.exe"
done
kill "$pty_pid" 2>/dev/null
wait "$pty_pid" 2>/dev/null
pty_pid=
rm -f "$WINEPREFIX/dosdevices/com5" "$out/pty.ready"

# A host that declares the functions itself: LoadLibrary on a renamed copy
# of the DLL, GetProcAddress by plain name, calls through __stdcall pointers
# on i686. The copy reads its own ".lang", not the one of Vantrel.dll.
for arch in "${arches[@]}"; do
  probe=$out/probe-$arch
  rm -rf "$probe"
  mkdir -p "$probe"
  cp "$out/$arch/Vantrel.dll" "$probe/Other.dll"
  cp "$out/$arch/Vantrel.dll" "$out/$arch/dll_probe.exe" "$probe/"
  printf '\xef\xbb\xbfPLU senden\r\nPLU holen\r\n' >"$probe/Other.lang"
  printf 'not mine\n' >"$probe/Vantrel.lang"
  (cd "$probe" && timeout 60 "$(wine_of "$arch")" dll_probe.exe Other.dll \
    >"$logs/probe-$arch.log" 2>&1)
  got=$(tr -d '\r' <"$logs/probe-$arch.log")
  want=$(printf 'convert:7 \xe4\xbb\xb7\xe6\xa0\xbc\ncaption:PLU senden\ncaption:PLU holen\ntemplate:-1')
  if [ "$got" = "$want" ]; then
    pass "dll-probe-$arch"
  else
    fail "dll-probe-$arch" "see $logs/probe-$arch.log"
    printf '%s\n' "$got" | head -10
  fi
  (cd "$probe" && timeout 60 "$(wine_of "$arch")" dll_probe.exe Vantrel.dll \
    >"$logs/probe-own-$arch.log" 2>&1)
  if tr -d '\r' <"$logs/probe-own-$arch.log" | grep -qx 'caption:not mine'; then
    pass "dll-probe-own-lang-$arch"
  else
    fail "dll-probe-own-lang-$arch" "see $logs/probe-own-$arch.log"
  fi
done

# The README's demo, linked with Vantrel.lib, against the native simulator.
"$linux_build/vantrel-sim" --listen 127.0.0.1:0 >"$logs/demo-sim.out" 2>"$logs/demo-sim.err" &
sim_pid=$!
address=
for _ in $(seq 1 100); do
  address=$(sed -n '1s/^listening on //p' "$logs/demo-sim.out")
  [ -n "$address" ] && break
  sleep 0.1
done
for arch in "${arches[@]}"; do
  demo=$out/demo-$arch
  rm -rf "$demo"
  mkdir -p "$demo/work"
  cp "$out/$arch/Vantrel.dll" "$out/$arch/demo.exe" "$demo/"
  cp "$root/examples/string_mode.lang" "$demo/Vantrel.lang"
  cp "$root/examples/items.txt" "$demo/items.txt"
  if [ -n "$address" ] && (cd "$demo" && timeout 120 "$(wine_of "$arch")" demo.exe "$address" work items.txt \
    >"$logs/demo-$arch.log" 2>&1); then
    pass "demo-$arch"
  else
    fail "demo-$arch" "see $logs/demo-$arch.log"
    tail -5 "$logs/demo-$arch.log"
  fi
done
kill "$sim_pid" 2>/dev/null
wait "$sim_pid" 2>/dev/null

# The Win32 progress and device list windows on an X server of this run's
# own: captions, columns, rows and cells read back by window messages, the
# rows' drawing and tooltips, Escape, Close, auto-close, the owner window,
# sizing with the mouse (xdotool, started from inside Wine), and pictures
# in the logs.
# The device list runs connect named scales on loopback; their settings
# turn the network search off, so nothing is broadcast here.
if command -v Xvfb >/dev/null; then
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$logs/xvfb.display" \
    >"$logs/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 100); do
    [ -s "$logs/xvfb.display" ] && break
    sleep 0.1
  done
  display=$(head -1 "$logs/xvfb.display" 2>/dev/null)
  # The desktop of the running server was made without a display; a new
  # server makes one on this X server.
  timeout 30 wineserver -k >/dev/null 2>&1
  timeout 30 wineserver -w >/dev/null 2>&1
  DISPLAY=:$display wineserver -p >>"$logs/wineserver.log" 2>&1
  # Xvfb has no window manager: Wine draws the captions itself (so the
  # pictures show them) and does not wait, 2 s each time, for a manager to
  # take a hidden or destroyed window.
  for value in Decorated Managed; do
    DISPLAY=:$display timeout 60 "$wine64" reg add 'HKCU\Software\Wine\X11 Driver' /v "$value" \
      /t REG_SZ /d N /f >>"$logs/wine-reg.log" 2>&1 || fail "wine-x11-$value" "see $logs/wine-reg.log"
  done
  for arch in "${arches[@]}"; do
    if [ -z "$display" ]; then
      fail "window-$arch" "Xvfb did not start, see $logs/xvfb.log"
      continue
    fi
    mkdir -p "$logs/window-$arch"
    DISPLAY=:$display VANTREL_ARTIFACTS=$logs/window-$arch \
      run_gtest window "$arch" 120 "$out/$arch/window_tests.exe" \
      --gtest_filter='-DeviceListWin32.Search*'
  done
  kill "$xvfb_pid" 2>/dev/null
  wait "$xvfb_pid" 2>/dev/null
  xvfb_pid=
else
  fail window "Xvfb is not installed"
fi

# The device list window's network search broadcasts: only inside a private
# network namespace of its own, where tests/windows/search_netns.sh starts
# the X server, the prefix's Wine server and a simulator answering
# discovery. The prefix has one server at a time: the one outside goes.
timeout 30 wineserver -k >/dev/null 2>&1
timeout 30 wineserver -w >/dev/null 2>&1
for arch in "${arches[@]}"; do
  mkdir -p "$logs/window-$arch"
  gtest_launcher=("$root/scripts/netns.sh" "$root/tests/windows/search_netns.sh" "$logs/search-$arch"
    "$linux_build/vantrel-sim")
  VANTREL_ARTIFACTS=$logs/window-$arch run_gtest window-search "$arch" 120 \
    "$out/$arch/window_tests.exe" --gtest_filter='DeviceListWin32.Search*'
  gtest_launcher=()
done

echo
if [ ${#failures[@]} -gt 0 ]; then
  echo "test-windows: ${#failures[@]} failed: ${failures[*]} (logs in $logs)"
  exit 1
fi
echo "test-windows: all passed (logs in $logs)"
