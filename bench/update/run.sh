#!/usr/bin/env bash
# Update benchmark: dorv-cli update of a media against dorv-cli add of the
# same tree, side by side in one run.
#
#   bench/update/run.sh [FILES [FOLDERS]]     (default 1000000 files in 100000 folders)
#   DORV_BIN=build/bin bench/update/run.sh 200000
#
# Generates FILES files spread over FOLDERS folders (bench/make_tree.py) in a
# folder on /dev/shm (a memory file system; TREE_DIR=... puts it elsewhere,
# on disk for example), warms the cache, then, best of RUNS (default 3):
#   add:    dorv-cli --data D add Bench ROOT      (a fresh catalog each run)
#   update: dorv-cli --data D update Kept M ROOT  (the media added once from
#           ROOT; before each run one file in a hundred folders is touched,
#           one file added and one removed, so every run has changes to tell)
# and reports both times and their ratio, in wall time and in CPU time (user +
# system, which other processes on a busy machine disturb less). Target:
# update <= 1.3 x add.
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

# Runs the command; sets wall and cpu (seconds).
timed() {
  /usr/bin/time -f "%e %U %S" -o "$WORK/time" "$@"
  read -r wall user sys < "$WORK/time"
  cpu=$(echo "$user + $sys" | bc)
}

"$CLI" --data "$DATA" new-catalog Kept >/dev/null
"$CLI" --data "$DATA" add Kept "$ROOT" --name M >/dev/null  # also warms the cache

change_tree() {  # $1: the run number
  local n=0
  for d in "$ROOT"/group0000/*; do
    f=$(find "$d" -maxdepth 1 -type f | head -1)
    [ -n "$f" ] && touch -d "@$((1600000000 + $1 * 86400))" "$f"
    n=$((n + 1))
    [ $n -ge 100 ] && break
  done
  echo "run $1" > "$ROOT/added-$1.txt"
  rm -f "$ROOT/added-$(($1 - 1)).txt"
}

add_times=()
add_cpu=()
update_times=()
update_cpu=()
for run in $(seq 1 "$RUNS"); do
  rm -rf "$DATA/Catalogs/Bench"*
  "$CLI" --data "$DATA" new-catalog Bench >/dev/null
  timed "$CLI" --data "$DATA" add Bench "$ROOT" >/dev/null
  add_times+=("$wall")
  add_cpu+=("$cpu")

  change_tree "$run"
  timed "$CLI" --data "$DATA" update Kept M "$ROOT" 2>"$WORK/update.err" >/dev/null
  update_times+=("$wall")
  update_cpu+=("$cpu")
  echo "run $run: add ${add_times[-1]} s (cpu ${add_cpu[-1]} s), update ${update_times[-1]} s" \
    "(cpu ${update_cpu[-1]} s): $(grep -v '^[0-9.]* [0-9.]* [0-9.]*$' "$WORK/update.err" | tail -1)"
done

add=$(best "${add_times[@]}")
update=$(best "${update_times[@]}")
addc=$(best "${add_cpu[@]}")
updatec=$(best "${update_cpu[@]}")
cat_size=$(stat -c %s "$DATA/Catalogs/Kept.cat" 2>/dev/null || echo "?")
echo "files: $FILES, folders: $FOLDERS, tree on: $(stat -f -c %T "$WORK"), contents file: $cat_size bytes"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "add (best of $RUNS):    $add s wall, $addc s cpu"
echo "update (best of $RUNS): $update s wall, $updatec s cpu"
echo "update / add:           $(echo "scale=3; $update / $add" | bc) wall," \
  "$(echo "scale=3; $updatec / $addc" | bc) cpu (target <= 1.3)"
