#!/usr/bin/env bash
# Update benchmark: dorv-cli update of a media against dorv-cli add of the
# same tree, side by side in one run.
#
#   bench/update/run.sh [FILES [FOLDERS]]     (default 1000000 files in 100000 folders)
#   DORV_BIN=build/bin bench/update/run.sh 200000
#
# Generates FILES files spread over FOLDERS folders (bench/make_tree.py) in a
# folder on /dev/shm (a memory file system; TREE_DIR=... puts it elsewhere,
# on disk for example), warms the cache, then, median of RUNS (default 3):
#   add:    dorv-cli --data D add Bench ROOT         (a fresh catalog each run)
#   update: dorv-cli --data D update Kept M ROOT     (the media added once from
#           ROOT; before each run one folder in a hundred gets a file added
#           and one removed, another set each run, so every run has 1% of
#           the folders changed to tell)
#   full:   dorv-cli --data D update Kept M ROOT --full (the same after the
#           same kind of change, every folder read again)
# and reports the times and their ratios to the add, in wall time and in CPU
# time (user + system, which other processes on a busy machine disturb less),
# and the peak memory of each. Targets: update <= 0.5 x add (folders whose
# time did not change keep their listing), full <= 1.0 x add.
set -euo pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/../common.sh"
bench_args 1000000 "$@"

TREE_DIR=${TREE_DIR:-/dev/shm}
[ -w "$TREE_DIR" ] || TREE_DIR=${TMPDIR:-/tmp}
WORK=$(mktemp -d "$TREE_DIR/dorv-update-bench-XXXXXX")
trap 'rm -rf "$WORK"' EXIT
ROOT=$WORK/tree
DATA=$WORK/data
mkdir -p "$ROOT" "$DATA"

echo "generating $FILES files in $FOLDERS folders in $WORK ($(stat -f -c %T "$WORK"))..."
python3 "$HERE/../make_tree.py" "$ROOT" "$FILES" "$FOLDERS"

# Runs the command; sets wall and cpu (seconds) and rss (KiB).
timed() {
  /usr/bin/time -f "%e %U %S %M" -o "$WORK/time" "$@"
  read -r wall user sys rss < "$WORK/time"
  cpu=$(echo "$user + $sys" | bc)
}

"$CLI" --data "$DATA" new-catalog Kept >/dev/null
"$CLI" --data "$DATA" add Kept "$ROOT" --name M >/dev/null  # also warms the cache

# Changes one folder in a hundred: another set for each call ($1).
mapfile -t folders < <(find "$ROOT" -mindepth 2 -maxdepth 2 -type d | sort)
change_tree() {
  local i
  for ((i = $1; i < ${#folders[@]}; i += 100)); do
    local d=${folders[$i]}
    echo "change $1" > "$d/added-$1.txt"
    local f
    f=$(find "$d" -maxdepth 1 -type f -name 'file-*' | head -1)
    [ -n "$f" ] && rm -f "$f"
  done
}

add_t=() add_c=() add_m=() upd_t=() upd_c=() upd_m=() full_t=() full_c=() full_m=()
for run in $(seq 1 "$RUNS"); do
  rm -rf "$DATA/Catalogs/Bench"*
  "$CLI" --data "$DATA" new-catalog Bench >/dev/null
  timed "$CLI" --data "$DATA" add Bench "$ROOT" >/dev/null
  add_t+=("$wall") add_c+=("$cpu") add_m+=("$rss")

  change_tree $((2 * run))
  timed "$CLI" --data "$DATA" update Kept M "$ROOT" 2>"$WORK/update.err" >/dev/null
  upd_t+=("$wall") upd_c+=("$cpu") upd_m+=("$rss")
  echo "run $run: add ${add_t[-1]} s, update ${upd_t[-1]} s:" \
    "$(grep -v '^[0-9.]* [0-9.]* [0-9.]*' "$WORK/update.err" | tr '\n' ' ')"

  change_tree $((2 * run + 1))
  timed "$CLI" --data "$DATA" update Kept M "$ROOT" --full 2>"$WORK/update.err" >/dev/null
  full_t+=("$wall") full_c+=("$cpu") full_m+=("$rss")
  echo "run $run: full update ${full_t[-1]} s: $(grep -v '^[0-9.]* [0-9.]* [0-9.]*' "$WORK/update.err" | tr '\n' ' ')"
done

# The updates must leave what a fresh add of the tree writes.
"$CLI" --data "$DATA" update Kept M "$ROOT" --full >/dev/null 2>&1
"$CLI" --data "$DATA" new-catalog Check >/dev/null
"$CLI" --data "$DATA" add Check "$ROOT" --name M >/dev/null
cmp -s <(tail -n +2 "$DATA/Catalogs/Kept.cat") <(tail -n +2 "$DATA/Catalogs/Check.cat") ||
  { echo "the updated media differs from a fresh add of the tree" >&2; exit 1; }

add=$(median "${add_t[@]}") addc=$(median "${add_c[@]}")
upd=$(median "${upd_t[@]}") updc=$(median "${upd_c[@]}")
full=$(median "${full_t[@]}") fullc=$(median "${full_c[@]}")
echo "files: $FILES, folders: $FOLDERS, tree on: $(stat -f -c %T "$WORK"), $(nproc) cores," \
  "contents file: $(stat -c %s "$DATA/Catalogs/Kept.cat") bytes"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "medians of $RUNS:"
echo "add:          $add s wall, $addc s cpu, $(median "${add_m[@]}") KiB peak"
echo "update:       $upd s wall, $updc s cpu, $(median "${upd_m[@]}") KiB peak;" \
  "$(echo "scale=3; $upd / $add" | bc) x add wall, $(echo "scale=3; $updc / $addc" | bc) x cpu (target <= 0.5)"
echo "update --full: $full s wall, $fullc s cpu, $(median "${full_m[@]}") KiB peak;" \
  "$(echo "scale=3; $full / $add" | bc) x add wall, $(echo "scale=3; $fullc / $addc" | bc) x cpu (target <= 1.0)"
