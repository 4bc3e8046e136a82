#!/usr/bin/env bash
# Every export declared in the public header has its section in docs/api/
# ("## Name") and its line in the index, so a new export cannot ship
# undocumented. Usage: api_docs_test.sh SOURCE-DIR
set -euo pipefail
src=$1
failed=0
exports=$(grep -oE 'VANTREL_API[^;{(]*\b(KQs?_|Vantrel_|StringFormat_)[A-Za-z0-9_]+ *\(' \
  "$src/include/vantrel/vantrel.h" | grep -oE '[A-Za-z0-9_]+ *\($' | grep -oE '^[A-Za-z0-9_]+' | sort -u)
[ -n "$exports" ] || { echo "FAIL: no export found in the header" >&2; exit 1; }
for name in $exports; do
  if ! grep -qx "## $name" "$src"/docs/api/*.md; then
    echo "FAIL: $name has no section in docs/api/" >&2
    failed=1
  fi
  if ! grep -qF "| \`$name\` |" "$src/docs/api/index.md"; then
    echo "FAIL: $name is not in docs/api/index.md" >&2
    failed=1
  fi
done
[ $failed -eq 0 ] && echo "all $(wc -w <<<"$exports") exports documented"
exit $failed
