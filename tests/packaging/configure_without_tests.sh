#!/usr/bin/env bash
# A plain build for installing configures without GoogleTest and Google
# Benchmark once the tests and benchmarks are off. Usage:
#   configure_without_tests.sh SOURCE-DIR GENERATOR
set -euo pipefail
work=$(mktemp -d /tmp/vantrel-notests-XXXXXX)
trap 'rm -rf "$work"' EXIT
cmake -S "$1" -B "$work/build" -G "$2" -DVANTREL_TESTS=OFF -DVANTREL_BENCH=OFF \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_GMock=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON -Wno-dev >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log" >&2; echo "FAIL: the configure without tests failed" >&2; exit 1; }
echo "configured without GoogleTest and Google Benchmark"
