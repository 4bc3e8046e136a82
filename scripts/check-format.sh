#!/usr/bin/env bash
# Checks that the C and C++ files git tracks keep the tree's .clang-format,
# leaving out those scripts/format-exclude.txt names. Layout differs between
# clang-format releases; the tree follows Debian 12's (clang-format 14),
# which scripts/deps.sh installs. CLANG_FORMAT names another binary;
# "scripts/check-format.sh --fix" formats the same files in place.
set -euo pipefail
cd "$(dirname "$0")/.."

format=${CLANG_FORMAT:-clang-format}
if ! command -v "$format" >/dev/null; then
  echo "check-format: $format not found (scripts/deps.sh installs it)" >&2
  exit 1
fi

excluded=()
while IFS= read -r line; do
  line=${line%%#*}
  line=${line//[[:space:]]/}
  [ -n "$line" ] && excluded+=("$line")
done < scripts/format-exclude.txt

Excluded() {
  local file=$1 pattern
  for pattern in "${excluded[@]}"; do
    case $pattern in
      */) [[ $file == "$pattern"* ]] && return 0 ;;
      *) [[ $file == $pattern ]] && return 0 ;;
    esac
  done
  return 1
}

# A checkout git cannot read must not pass as one with nothing to check.
tracked=$(git ls-files -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp')
files=()
while IFS= read -r file; do
  [ -n "$file" ] && ! Excluded "$file" && files+=("$file")
done <<< "$tracked"
if [ ${#files[@]} -eq 0 ]; then
  echo "check-format: git lists no C or C++ files here" >&2
  exit 1
fi

jobs=$(nproc 2>/dev/null || echo 2)
if [ "${1:-}" = --fix ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -P "$jobs" -n 32 "$format" -i
  exit 0
fi

if printf '%s\0' "${files[@]}" |
    xargs -0 -P "$jobs" -n 32 "$format" --dry-run -Werror 2>/dev/null; then
  echo "check-format: ${#files[@]} files keep .clang-format"
  exit 0
fi
# Named one by one, so that parallel runs do not mix their lines.
for file in "${files[@]}"; do
  "$format" --dry-run -Werror "$file" 2>/dev/null || echo "$file: not in the .clang-format layout"
done
echo "check-format: scripts/check-format.sh --fix formats them" >&2
exit 1
