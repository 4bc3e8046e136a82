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

if unshare $flags true 2>/dev/null; then
  VANTREL_IN_NETNS=1 exec unshare $flags bash -c "$setup" netns "$@"
fi
echo "netns: cannot create a private network namespace here; running the tests in the machine's own namespace" >&2
exec "$@"
