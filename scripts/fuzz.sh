#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build for a bounded time, all at
# once, each on a scratch copy of its seed corpus so that the inputs it
# finds do not pile up in the source tree.
#
#   scripts/fuzz.sh BUILD_DIR SECONDS
#
# A target that crashes, leaks or times out fails the run; its input is
# left in BUILD_DIR/fuzz-findings/, to be added to tests/fuzz/corpus/NAME/
# once fixed, so that the replay test keeps it.
set -uo pipefail

build=${1:?usage: fuzz.sh BUILD_DIR SECONDS}
seconds=${2:?usage: fuzz.sh BUILD_DIR SECONDS}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
findings="$build/fuzz-findings"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$findings"

shopt -s nullglob
targets=("$build"/fuzz_*)
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no fuzz targets in $build" >&2
  exit 1
fi

declare -A pids
for target in "${targets[@]}"; do
  name=${target##*/fuzz_}
  mkdir -p "$work/$name"
  # The outer time-out only catches a target that ignores its own bound.
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    timeout --kill-after=10 $((seconds + 120)) \
    "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$findings/$name-" "$work/$name" "$source_dir/tests/fuzz/corpus/$name" \
    >"$work/$name.log" 2>&1 &
  pids[$name]=$!
done

failed=0
for name in "${!pids[@]}"; do
  if wait "${pids[$name]}"; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/$name.log" | grep -o '[0-9]*$')
    echo "fuzz: $name: ${runs:-?} runs, no failure"
  else
    failed=1
    echo "fuzz: $name FAILED; inputs in $findings/$name-*" >&2
    tail -n 40 "$work/$name.log" >&2
  fi
done
exit $failed
