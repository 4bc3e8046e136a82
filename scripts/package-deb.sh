#!/usr/bin/env bash
# Builds the Debian packages libvantrel1, libvantrel-dev, vantrel-tools and
# python3-vantrel in build-deb/ from a Release build for /usr (multiarch
# library folder), and checks them with lintian. Usage: scripts/package-deb.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-deb}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DVANTREL_TESTS=OFF -DVANTREL_BENCH=OFF
cmake --build "$build" -j "$(nproc)"
(cd "$build" && cpack -G DEB)
lintian --fail-on error "$build"/*.deb
ls -1 "$build"/*.deb
