#!/usr/bin/env bash
# Cataloguing benchmark: dorv-cli add (the walk on every core, and on one
# thread) against gdu, which also walks on every core, looks at every entry
# and writes all it found, over the same generated tree in one run.
#
#   bench/scanner/run.sh [FILES [FOLDERS]]     (default 1000000 files in 100000 folders)
#   DORV_BIN=build/bin TREE=/path/to/tree bench/scanner/run.sh
#
# Generates FILES files spread over FOLDERS folders (bench/make_tree.py) in a
# temporary folder on disk (TREE=... walks an existing tree instead), then
# times, median of RUNS (default 3), each run a fresh catalog:
#   gdu -n -p -c -o /dev/null ROOT          (all cores, JSON of every entry)
#   dorv-cli --data D add Bench ROOT         (all cores; the archive probe on)
#   dorv-cli --data D add Bench ROOT --no-archives
#   dorv-cli --data D add Seq ROOT --threads 1
# warm (the tree read once before), then cold: the caches dropped before each
# run of gdu and of dorv-cli add (root only; skipped with a message
# otherwise). Reports the ratios to gdu, dorv-cli's peak resident memory
# (/usr/bin/time; the name index dorv-cli builds after the commit included)
# and the media section's size; the walks must all write the same section.
# Targets: add <= 1.0 x gdu warm and cold; peak memory <= 100 MiB.
set -euo pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/../common.sh"
bench_args 1000000 "$@"
command -v gdu >/dev/null || { echo "gdu not found (apt-get install gdu)" >&2; exit 2; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/dorv-bench-XXXXXX")
trap 'rm -rf "$WORK"' EXIT
DATA=$WORK/data
mkdir -p "$DATA"
if [ -n "${TREE:-}" ]; then
  ROOT=$TREE
  FILES=$(find "$ROOT" -type f | wc -l)
  FOLDERS=$(find "$ROOT" -mindepth 1 -type d | wc -l)
else
  ROOT=$WORK/tree
  mkdir -p "$ROOT"
  echo "generating $FILES files in $FOLDERS folders..."
  python3 "$HERE/../make_tree.py" "$ROOT" "$FILES" "$FOLDERS"
fi

# Runs the command; sets wall (seconds) and rss (KiB).
timed() {
  /usr/bin/time -f "%e %M" -o "$WORK/time" "$@" >/dev/null
  read -r wall rss < "$WORK/time"
}
n=0
add() {  # add [OPTIONS]: a fresh catalog each time
  n=$((n + 1))
  "$CLI" --data "$DATA" new-catalog "B$n" >/dev/null
  timed "$CLI" --data "$DATA" add "B$n" "$ROOT" --name M "$@"
}

gdu -n -p -c -o /dev/null "$ROOT"  # warm the cache
gdu_warm=() add_warm=() noarc_warm=() seq_warm=() rss_all=()
for run in $(seq 1 "$RUNS"); do
  timed gdu -n -p -c -o /dev/null "$ROOT"; gdu_warm+=("$wall")
  add; add_warm+=("$wall"); rss_all+=("$rss")
  [ "$run" = 1 ] && first=$n
  add --no-archives; noarc_warm+=("$wall")
  add --threads 1; seq_warm+=("$wall")
  [ "$run" = 1 ] && seq1=$n
done
cmp -s <(tail -n +2 "$DATA/Catalogs/B$first.cat") <(tail -n +2 "$DATA/Catalogs/B$seq1.cat") ||
  { echo "the walks on every core and on one thread wrote different media sections" >&2; exit 1; }

gdu_cold=() add_cold=()
if drop_caches; then
  for run in $(seq 1 "$RUNS"); do
    drop_caches; timed gdu -n -p -c -o /dev/null "$ROOT"; gdu_cold+=("$wall")
    drop_caches; add; add_cold+=("$wall"); rss_all+=("$rss")
  done
else
  echo "(cold runs skipped: the caches can be dropped by root only)"
fi

gw=$(median "${gdu_warm[@]}"); aw=$(median "${add_warm[@]}")
rss_max=$(printf '%s\n' "${rss_all[@]}" | sort -n | tail -1)
printf 'tree:              %d files, %d folders; %s cores; load %s\n' "$FILES" "$FOLDERS" "$(nproc)" \
  "$(cut -d' ' -f1-3 /proc/loadavg)"
printf 'warm, median of %d:\n' "$RUNS"
printf '  gdu:             %.2f s\n' "$gw"
printf '  dorv-cli add:    %.2f s   (%.2f x gdu; target <= 1.0)\n' "$aw" "$(echo "$aw / $gw" | bc -l)"
printf '  --no-archives:   %.2f s   (%.2f x gdu)\n' "$(median "${noarc_warm[@]}")" \
  "$(echo "$(median "${noarc_warm[@]}") / $gw" | bc -l)"
printf '  one thread:      %.2f s   (%.2f x gdu)\n' "$(median "${seq_warm[@]}")" \
  "$(echo "$(median "${seq_warm[@]}") / $gw" | bc -l)"
if [ ${#gdu_cold[@]} -gt 0 ]; then
  gc=$(median "${gdu_cold[@]}"); ac=$(median "${add_cold[@]}")
  printf 'cold, median of %d:\n' "$RUNS"
  printf '  gdu:             %.2f s\n' "$gc"
  printf '  dorv-cli add:    %.2f s   (%.2f x gdu; target <= 1.0)\n' "$ac" "$(echo "$ac / $gc" | bc -l)"
fi
printf 'media section:     %d bytes\n' "$(stat -c %s "$DATA/Catalogs/B$first.cat")"
printf 'peak RSS:          %d KiB   (target <= 102400 KiB)\n' "$rss_max"
