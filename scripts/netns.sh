#!/usr/bin/env bash
# Runs a command inside a private network namespace that has only a loopback
# device, so nothing the tests send can leave this machine. Broadcasts are
# routed to lo inside it.
set -uo pipefail

if [ "${VANTREL_IN_NETNS:-}" = 1 ]; then
  exec "$@"
fi

setup='ip link set lo up && ip route add 255.255.255.255/32 dev lo && exec "$@"'
if [ "$(id -u)" -eq 0 ]; then
  flags=-n
else
  flags=-rn
fi

if ! unshare $flags true 2>/dev/null; then
  # Running on the machine's own network instead would break the promise
  # that no test can reach a real network.
  echo "netns: cannot create a private network namespace here (unshare $flags failed); not running: $*" >&2
  exit 1
fi
VANTREL_IN_NETNS=1 exec unshare $flags bash -c "$setup" netns "$@"
