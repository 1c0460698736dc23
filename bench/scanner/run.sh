#!/usr/bin/env bash
# Cataloguing benchmark: dorv-cli add (the walk on every core, and on one
# thread) against find on the same generated tree.
#
#   bench/scanner/run.sh [FILES [FOLDERS]]     (default 200000 files in 20000 folders)
#   DORV_BIN=build/bin bench/scanner/run.sh 1000000
#
# Generates FILES empty files spread over FOLDERS folders (two levels deep) in
# a temporary folder, warms the cache, then times, best of RUNS (default 3):
#   find ROOT -printf '%P;%T@;%s\n' >/dev/null
#   dorv-cli --data D add Bench ROOT              (a fresh catalog each run)
#   dorv-cli --data D add Seq ROOT --threads 1    (the walk on one thread)
# and reports the ratios of the wall times to find's, dorv-cli's peak resident
# memory (/usr/bin/time) and the size of the media section it wrote; both
# walks must write the same media section.
# Targets: time <= 0.8 x find; memory <= 3 x media section + 64 MiB.
set -euo pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/../common.sh"
bench_args 200000 "$@"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/dorv-bench-XXXXXX")
trap 'rm -rf "$WORK"' EXIT
ROOT=$WORK/tree
DATA=$WORK/data
mkdir -p "$ROOT" "$DATA"

echo "generating $FILES files in $FOLDERS folders..."
python3 "$HERE/../make_tree.py" "$ROOT" "$FILES" "$FOLDERS"

find "$ROOT" -printf '%P;%T@;%s\n' >/dev/null  # warm the cache
"$CLI" --data "$DATA" new-catalog Warm >/dev/null
"$CLI" --data "$DATA" add Warm "$ROOT" >/dev/null

find_times=()
cli_times=()
seq_times=()
rss=()
for run in $(seq 1 "$RUNS"); do
  t0=$(now)
  find "$ROOT" -printf '%P;%T@;%s\n' >/dev/null
  t1=$(now)
  find_times+=("$(echo "$t1 - $t0" | bc -l)")

  "$CLI" --data "$DATA" new-catalog "Bench$run" >/dev/null
  t0=$(now)
  /usr/bin/time -f '%M' -o "$WORK/rss" "$CLI" --data "$DATA" add "Bench$run" "$ROOT" >/dev/null
  t1=$(now)
  cli_times+=("$(echo "$t1 - $t0" | bc -l)")
  rss+=("$(cat "$WORK/rss")")

  "$CLI" --data "$DATA" new-catalog "Seq$run" >/dev/null
  t0=$(now)
  "$CLI" --data "$DATA" add "Seq$run" "$ROOT" --threads 1 >/dev/null
  t1=$(now)
  seq_times+=("$(echo "$t1 - $t0" | bc -l)")
done
cmp -s <(tail -n +2 "$DATA/Catalogs/Bench1.cat") <(tail -n +2 "$DATA/Catalogs/Seq1.cat") ||
  { echo "the two walks wrote different media sections" >&2; exit 1; }

find_best=$(best "${find_times[@]}")
cli_best=$(best "${cli_times[@]}")
seq_best=$(best "${seq_times[@]}")
rss_max=$(printf '%s\n' "${rss[@]}" | sort -n | tail -1)
section=$(stat -c %s "$DATA/Catalogs/Bench1.cat")
limit_kib=$(( (3 * section + 64 * 1024 * 1024) / 1024 ))
ratio=$(echo "$cli_best / $find_best" | bc -l)
seq_ratio=$(echo "$seq_best / $find_best" | bc -l)

printf 'tree:            %d files, %d folders\n' "$FILES" "$FOLDERS"
printf 'find (best of %d): %.3f s\n' "$RUNS" "$find_best"
printf 'dorv-cli add:    %.3f s   (%.2f x find; target <= 0.8; %s threads)\n' "$cli_best" "$ratio" "$(nproc)"
printf 'one thread:      %.3f s   (%.2f x find)\n' "$seq_best" "$seq_ratio"
printf 'media section:   %d bytes\n' "$section"
printf 'peak RSS:        %d KiB   (target <= %d KiB = 3 x section + 64 MiB)\n' "$rss_max" "$limit_kib"
