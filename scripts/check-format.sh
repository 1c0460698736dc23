#!/usr/bin/env bash
# Fails when a tracked C++ file differs from what clang-format makes of it
# (style in .clang-format). scripts/check-format.sh --fix rewrites them instead.
# Without clang-format or git (or when clang-format cannot read a file) it
# says so and fails with status 2: nothing was checked.
set -euo pipefail
cd "$(dirname "$0")/.."
CLANG_FORMAT=${CLANG_FORMAT:-clang-format}
if ! command -v "$CLANG_FORMAT" >/dev/null; then
  echo "format: $CLANG_FORMAT is not installed (Debian package clang-format; scripts/setup.sh test installs it)" >&2
  exit 2
fi
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "format: it checks the files git tracks: needs git and a git checkout" >&2
  exit 2
fi
fix=0
[ "${1:-}" = "--fix" ] && fix=1
formatted=$(mktemp)
trap 'rm -f "$formatted"' EXIT
bad=()
while IFS= read -r -d '' f; do
  if ! "$CLANG_FORMAT" --style=file "$f" >"$formatted"; then
    echo "format: $CLANG_FORMAT failed on $f; nothing was checked" >&2
    exit 2
  fi
  cmp -s "$formatted" "$f" || bad+=("$f")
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
