#!/usr/bin/env bash
# The name index in segments, side by side with the reference tools in one run:
#
#   bench/segments/run.sh [FILES [ADDS]]     (default 1000000 files, 10 adds)
#   DORV_BIN=build/bin RUNS=5 bench/segments/run.sh 1000000 10
#
# Generates FILES empty files with names of words (make_named_tree.py) in
# FILES / 10 folders on /dev/shm (TREE_DIR=... puts it elsewhere), then:
#   add     dorv-cli add of that tree into a new catalog, and ADDS times into
#           one catalog: wall time (best of RUNS) and peak memory of the first
#           add and of the last one (dorv-cli ends once the index is written,
#           so both include it; the last is deleted and added again between
#           runs). Every add's figures are printed: the adds that merge
#           segments (the 4th, 8th, 16th...) take longer. Target: the last at
#           most 1.1 x the first in time and in memory.
#   delete  dorv-cli delete of the middle media of that catalog (ADDS x FILES
#           entries, its index current; the index is current again when
#           dorv-cli ends), against cp + sync of the files the deletion
#           rewrites (.cat, .tre, .dat), best of RUNS (default 3; the media is
#           added back between runs). Target: at most 1.5 x cp + sync.
#   search  dorv-cli search CATALOG WORDS >/dev/null for a rare word, a common
#           one and two words, through the index, against plocate -b over a
#           database of the same paths (every media's tree under its own top
#           folder, plocate-build --plaintext): best of RUNS, hits and peak
#           memory of each. Target: at most 64 MiB for dorv-cli (which holds
#           its hits to sort and print them: their bytes are told apart).
# Reports the core count. Needs plocate.
set -euo pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/../common.sh"
bench_args 1000000 "$1" "${1:+$(( ${1:-1000000} / 10 ))}"
ADDS=${2:-10}
command -v plocate >/dev/null || { echo "plocate is not installed" >&2; exit 2; }

TREE_DIR=${TREE_DIR:-/dev/shm}
[ -w "$TREE_DIR" ] || TREE_DIR=${TMPDIR:-/tmp}
WORK=$(mktemp -d "$TREE_DIR/dorv-segments-bench-XXXXXX")
LIST=$(mktemp -d "${TMPDIR:-/tmp}/dorv-segments-list-XXXXXX")
trap 'rm -rf "$WORK" "$LIST"' EXIT
ROOT=$WORK/tree
DATA=$WORK/data
mkdir -p "$ROOT" "$DATA"
echo "cores: $(nproc); generating $FILES files in $FOLDERS folders in $WORK..."
python3 "$HERE/make_named_tree.py" "$ROOT" "$FILES" "$FOLDERS"
find "$ROOT" >/dev/null  # warm the cache

# Runs the command; sets wall (seconds) and rss (peak resident MiB).
timed() {
  local t0 t1
  t0=$(now)
  /usr/bin/time -q -f "%M" -o "$WORK/time" "$@" || true  # "No Match Found." exits with 1
  t1=$(now)
  wall=$(echo "$t1 - $t0" | bc -l)
  rss=$(echo "scale=1; $(cat "$WORK/time") / 1024" | bc)
}

# ADDS - 1 adds into one catalog, then, RUNS times, the first add (into a new
# catalog) and the last one (deleted again before the next run, which leaves
# the index as it was before it), one after the other so that both see the
# same load; the best of each.
"$CLI" --data "$DATA" new-catalog Big >/dev/null
for n in $(seq 1 $((ADDS - 1))); do
  timed "$CLI" --data "$DATA" add Big "$ROOT" --name "Disk$n" >/dev/null 2>&1
  printf 'add %2d: %6.2f s %7.1f MiB\n' "$n" "$wall" "$rss"
done
first_walls=()
last_walls=()
for run in $(seq 1 "$RUNS"); do
  "$CLI" --data "$DATA" new-catalog "First$run" >/dev/null
  timed "$CLI" --data "$DATA" add "First$run" "$ROOT" --name Disk1 >/dev/null 2>&1
  printf 'first:  %6.2f s %7.1f MiB\n' "$wall" "$rss"
  first_walls+=("$wall")
  first_rss=$rss
  [ "$run" = 1 ] || "$CLI" --data "$DATA" delete Big "Disk$ADDS" >/dev/null 2>&1
  timed "$CLI" --data "$DATA" add Big "$ROOT" --name "Disk$ADDS" >/dev/null 2>&1
  printf 'add %2d: %6.2f s %7.1f MiB\n' "$ADDS" "$wall" "$rss"
  last_walls+=("$wall")
  last_rss=$rss
done
first_wall=$(best "${first_walls[@]}")
last_wall=$(best "${last_walls[@]}")
echo "segments: $(ls -a "$DATA/Catalogs" | grep -c '^\.Big\.idx' || true) files beside Big.idx"

middle=$(( (ADDS + 1) / 2 ))
cat_files=("$DATA/Catalogs/Big.cat" "$DATA/Catalogs/Big.tre" "$DATA/Catalogs/Big.dat")
del_times=()
cp_times=()
for run in $(seq 1 "$RUNS"); do
  t0=$(now)
  cp "${cat_files[@]}" "$WORK/" && sync
  t1=$(now)
  cp_times+=("$(echo "$t1 - $t0" | bc -l)")
  rm -f "$WORK/Big.cat" "$WORK/Big.tre" "$WORK/Big.dat"
  timed "$CLI" --data "$DATA" delete Big "Disk$middle" >/dev/null 2>&1
  del_times+=("$wall")
  del_rss=$rss
  "$CLI" --data "$DATA" add Big "$ROOT" --name "Disk$middle" >/dev/null 2>&1
done
del=$(best "${del_times[@]}")
cp_sync=$(best "${cp_times[@]}")

# plocate's database: the same names, every media's tree under /DiskN.
( cd "$ROOT" && find . ) | sed 's|^\.||' > "$LIST/one"
for n in $(seq 1 "$ADDS"); do sed "s|^|/Disk$n|" "$LIST/one"; done > "$LIST/all"
# The paths exist nowhere but in the catalog: nothing to check per hit.
plocate-build --require-visibility no --plaintext "$LIST/all" "$LIST/plocate.db" >/dev/null
rm -f "$LIST/all"

echo
echo "| work | dorv | reference | ratio |"
echo "|---|---|---|---|"
printf '| add %d: the %dth add of %d files | %.2f s, %.0f MiB | the 1st add: %.2f s, %.0f MiB | %.2fx / %.2fx |\n' \
  "$ADDS" "$ADDS" "$FILES" "$last_wall" "$last_rss" "$first_wall" "$first_rss" \
  "$(echo "$last_wall / $first_wall" | bc -l)" "$(echo "$last_rss / $first_rss" | bc -l)"
printf '| delete a media of %d entries | %.2f s, %.0f MiB | cp + sync of its files %.2f s | %.2fx |\n' \
  "$(( ADDS * FILES ))" "$del" "$del_rss" "$cp_sync" "$(echo "$del / $cp_sync" | bc -l)"
for query in "zorblax" "quorvex" "holiday quorvex"; do
  d_times=()
  p_times=()
  for run in $(seq 1 "$RUNS"); do
    # shellcheck disable=SC2086
    timed "$CLI" --data "$DATA" search Big $query >"$WORK/hits" 2>/dev/null
    d_times+=("$wall")
    d_rss=$rss
    # shellcheck disable=SC2086
    timed plocate -d "$LIST/plocate.db" -b $query >"$WORK/phits"
    p_times+=("$wall")
    p_rss=$rss
  done
  d_hits=$(wc -l < "$WORK/hits")
  p_hits=$(wc -l < "$WORK/phits")
  hit_mib=$(echo "scale=1; $(wc -c < "$WORK/hits") / 1048576" | bc)
  d=$(best "${d_times[@]}")
  p=$(best "${p_times[@]}")
  printf '| search "%s": %d hits | %.0f ms, %.1f MiB (hits %.1f MiB) | plocate -b %d hits: %.0f ms, %.1f MiB | %.2fx |\n' \
    "$query" "$d_hits" "$(echo "$d * 1000" | bc -l)" "$d_rss" "$hit_mib" "$p_hits" \
    "$(echo "$p * 1000" | bc -l)" "$p_rss" "$(echo "$d / $p" | bc -l)"
done
