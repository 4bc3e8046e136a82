#!/usr/bin/env bash
# Runs one Windows test program for the device list window's network
# search. Meant to be started through scripts/netns.sh, so that it runs in
# a private network namespace with only a loopback device, broadcasts routed
# to it: the search's broadcasts cannot leave this machine. Everything the
# test reaches is started here, in the namespace: an X server, the prefix's
# Wine server (Wine's sockets are made by its server, so the server must be
# in the namespace too) and a scale simulator answering discovery on the
# scales' port. Its address goes to the test in VANTREL_SEARCH_SCALE.
# Usage: search_netns.sh WORKDIR SIMULATOR COMMAND ARGS...
# WINEPREFIX must be set, and no Wine server may be running for it.
set -uo pipefail

if [ "${VANTREL_IN_NETNS:-}" != 1 ]; then
  echo "search_netns.sh: not inside a private network namespace; nothing run" >&2
  exit 1
fi
work=$1 sim=$2
shift 2
mkdir -p "$work"
xvfb_pid=
sim_pid=
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
  timeout 30 wineserver -k >/dev/null 2>&1
  timeout 30 wineserver -w >/dev/null 2>&1
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
}
trap cleanup EXIT
trap 'exit 143' TERM INT

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/xvfb.display" \
  >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
"$sim" --listen 127.0.0.1:0 --udp --udp-bind 0.0.0.0 >"$work/sim.out" 2>"$work/sim.err" &
sim_pid=$!
display=
address=
for _ in $(seq 1 100); do
  display=$(head -1 "$work/xvfb.display" 2>/dev/null)
  address=$(sed -n '1s/^listening on //p' "$work/sim.out")
  [ -n "$display" ] && [ -n "$address" ] && grep -q '^udp listening on ' "$work/sim.out" && break
  sleep 0.1
done
if [ -z "$display" ] || [ -z "$address" ]; then
  echo "search_netns.sh: no X server or no simulator (see $work)" >&2
  exit 1
fi
DISPLAY=:$display wineserver -p >"$work/wineserver.log" 2>&1
DISPLAY=:$display VANTREL_SEARCH_SCALE=$address "$@"
