#!/usr/bin/env bash
# Fails when a tracked C++ file differs from what clang-format makes of it
# (style in .clang-format). scripts/check-format.sh --fix rewrites them instead.
set -euo pipefail
cd "$(dirname "$0")/.."
CLANG_FORMAT=${CLANG_FORMAT:-clang-format}
fix=0
[ "${1:-}" = "--fix" ] && fix=1
bad=()
while IFS= read -r -d '' f; do
  if ! "$CLANG_FORMAT" --style=file "$f" | cmp -s - "$f"; then
    bad+=("$f")
  fi
done < <(git ls-files -z -- '*.cpp' '*.h' '*.c')
if [ ${#bad[@]} -eq 0 ]; then
  echo "format: all files match .clang-format"
  exit 0
fi
if [ $fix = 1 ]; then
  "$CLANG_FORMAT" --style=file -i "${bad[@]}"
  echo "format: rewrote ${#bad[@]} files"
  exit 0
fi
printf 'format: %s differs from .clang-format\n' "${bad[@]}" >&2
echo "format: ${#bad[@]} files differ; run scripts/check-format.sh --fix" >&2
exit 1
