#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
# "scripts/deps.sh windows" installs those of make test-windows instead: the
# MinGW-w64 cross compilers with POSIX threads, GoogleTest's sources, and
# Wine for both architectures (the 32-bit loader needs the i386 packages).
set -euo pipefail

packages=(
  g++ cmake ninja-build make pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  iproute2 util-linux procps
  libgtk-3-dev xvfb xdotool x11-utils
  abigail-tools scdoc lintian dpkg-dev file
  python3 python3-pytest python3-pip python3-setuptools python3-venv
  libcli11-dev libcsv-dev nlohmann-json3-dev tmux
  libsqlite3-dev libcpp-httplib-dev chromium chromium-driver python3-selenium
  libpq-dev postgresql
  clang libclang-rt-14-dev clang-format
)
if [ "${1:-}" = windows ]; then
  packages=(
    g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix binutils-mingw-w64
    googletest wine wine64 wine32:i386 xvfb xdotool
  )
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages. Install them with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if [[ " ${missing[*]} " == *":i386 "* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
  apt-get update
fi
if ! apt-get install -y --no-install-recommends "${missing[@]}"; then
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
