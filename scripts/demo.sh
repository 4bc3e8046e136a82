#!/usr/bin/env bash
# Runs the demo host program against the scale simulator on a free loopback
# port: start the simulator, read the address it bound, run the demo, stop
# the simulator by its process id. Usage: scripts/demo.sh [build-dir]
set -euo pipefail

build=${1:-build}
sim="$build/vantrel-sim"
demo="$build/demo"
for program in "$sim" "$demo"; do
  if [ ! -x "$program" ]; then
    echo "demo: $program is missing; build first (make demo does)" >&2
    exit 1
  fi
done

work=$(mktemp -d)
sim_pid=
stop_sim() {
  if [ -n "$sim_pid" ] && kill -0 "$sim_pid" 2>/dev/null; then
    kill -TERM "$sim_pid" 2>/dev/null || true
    for _ in $(seq 1 50); do
      kill -0 "$sim_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  sim_pid=
}
trap 'stop_sim; rm -rf "$work"' EXIT

"$sim" --listen 127.0.0.1:0 >"$work/sim.out" 2>"$work/sim.err" &
sim_pid=$!

address=
for _ in $(seq 1 100); do
  address=$(sed -n '1s/^listening on //p' "$work/sim.out")
  [ -n "$address" ] && break
  if ! kill -0 "$sim_pid" 2>/dev/null; then
    echo "demo: the simulator did not start:" >&2
    cat "$work/sim.err" >&2
    exit 1
  fi
  sleep 0.1
done
if [ -z "$address" ]; then
  echo "demo: the simulator printed no address within 10 s" >&2
  exit 1
fi

echo "Simulator listening on $address"

# The string mode takes its template from the ".lang" file beside the
# library; give the demo a copy of the library with the example file beside
# it rather than writing into the build folder.
root=$(cd "$(dirname "$0")/.." && pwd)
cp "$build"/libvantrel.so.* "$work/"
cp "$root/examples/string_mode.lang" "$work/libvantrel.lang"

status=0
LD_LIBRARY_PATH="$work${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
  timeout 60 "$demo" "$address" "$work" "$root/examples/items.txt" || status=$?
stop_sim
exit "$status"
