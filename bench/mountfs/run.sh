#!/usr/bin/env bash
# The mounted catalogs against the real tree: find over a media of FILES
# files (default 1,000,000) mounted by dorv-cli mount, and the same find over
# the folder it was catalogued from.
#
#   bench/mountfs/run.sh [FILES [FOLDERS]]     (default 1000000 files in 100000 folders)
#   DORV_BIN=build/bin RUNS=5 bench/mountfs/run.sh 200000
#
# Needs /dev/fuse and fusermount3 (run as root, or as a user allowed to
# mount with FUSE). Generates the tree (bench/make_tree.py), catalogues it,
# mounts the catalog in the foreground, then times, best of RUNS (default 3):
#   find TREE -printf '%s\n' >/dev/null             (warm: run once before)
#   find MOUNT/Bench/M -printf '%s\n' >/dev/null    (warm: run once before)
# and also the first find over the mount (nothing of it in the kernel's
# caches yet). Reports the ratio of the warm times, the server's peak
# resident memory (VmHWM) and the size of the catalog's contents file.
# Target: warm ratio <= 2; memory well below the contents file.
set -euo pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/../common.sh"
bench_args 1000000 "$@"
[ -e /dev/fuse ] || { echo "no /dev/fuse here" >&2; exit 2; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/dorv-mountbench-XXXXXX")
ROOT=$WORK/tree
DATA=$WORK/data
MNT=$WORK/mnt
SERVER=
cleanup() {
  if mountpoint -q "$MNT" 2>/dev/null; then fusermount3 -u "$MNT" || fusermount3 -uz "$MNT"; fi
  [ -n "$SERVER" ] && wait "$SERVER" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT
mkdir -p "$ROOT" "$DATA" "$MNT"

echo "generating $FILES files in $FOLDERS folders..."
python3 "$HERE/../make_tree.py" "$ROOT" "$FILES" "$FOLDERS"
"$CLI" --data "$DATA" new-catalog Bench >/dev/null
"$CLI" --data "$DATA" add Bench "$ROOT" --name M >/dev/null

"$CLI" --data "$DATA" mount "$MNT" --foreground 2>"$WORK/mount.log" &
SERVER=$!
for _ in $(seq 1 500); do mountpoint -q "$MNT" && break; sleep 0.02; done
mountpoint -q "$MNT" || { echo "the mount did not come up:" >&2; cat "$WORK/mount.log" >&2; exit 1; }

timed() {
  local t0 t1
  t0=$(now)
  find "$1" -printf '%s\n' >/dev/null
  t1=$(now)
  echo "$t1 - $t0" | bc -l
}

first=$(timed "$MNT/Bench/M")
timed "$ROOT" >/dev/null  # warm the real tree
entries=$(find "$MNT/Bench/M" -printf '%s\n' | wc -l)
real_entries=$(find "$ROOT" -printf '%s\n' | wc -l)
[ "$entries" = "$real_entries" ] || { echo "entries differ: mount $entries, tree $real_entries" >&2; exit 1; }

real_times=()
mount_times=()
for _ in $(seq 1 "$RUNS"); do
  real_times+=("$(timed "$ROOT")")
  mount_times+=("$(timed "$MNT/Bench/M")")
done
real=$(best "${real_times[@]}")
mounted=$(best "${mount_times[@]}")
hwm=$(awk '/VmHWM/ {print $2}' "/proc/$SERVER/status")
cat_size=$(stat -c %s "$DATA"/Catalogs/Bench.cat)

printf 'entries:                 %s (cores: %s)\n' "$entries" "$(nproc)"
printf 'find over the tree:      %.3f s (best of %s, warm)\n' "$real" "$RUNS"
printf 'find over the mount:     %.3f s (best of %s, warm)  ratio %.2f\n' "$mounted" "$RUNS" \
  "$(echo "$mounted / $real" | bc -l)"
printf 'first find over mount:   %.3f s (cold caches of the mount)\n' "$first"
printf 'server peak memory:      %s KiB; contents file %s KiB\n' "$hwm" "$((cat_size / 1024))"
