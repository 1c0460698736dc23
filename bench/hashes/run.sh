#!/usr/bin/env bash
# Content hash benchmark: dorv-cli hash against xxhsum -H2 over the same
# files, and against cat on a cold disk, side by side in one run.
#
#   bench/hashes/run.sh [MIB]     (default 2048 MiB of files)
#   CORES=4 RUNS=3 DORV_BIN=build/bin bench/hashes/run.sh
#
# Warm: MIB MiB in files of 16 MiB and 256 KiB (half the bytes each) in a
# folder on /dev/shm (TREE_DIR=... puts it elsewhere), catalogued once; then
# RUNS times each, pinned to the same CORES cores (taskset):
#   dorv-cli hash C M ROOT --threads CORES   (its rows deleted before each run)
#   xxhsum -H2 over the same files, CORES at once (xargs -P)
# and the same on one core (--threads 1 against one xxhsum). Reports the
# median wall time and MB/s of each and their ratio (target: dorv >= 0.9 x
# xxhsum).
# Cold (as root; COLD=0 leaves it out): COLD_MIB MiB (default 1024) on an
# ext4 image on TMPDIR's disk, loop-mounted and marked rotating, the caches
# dropped before each run (echo 3 > /proc/sys/vm/drop_caches): dorv-cli hash
# against cat of the files in the catalog's order to /dev/null (target: dorv
# <= 1.1 x cat). A virtual disk backed by the host's cache reads far faster
# than a disk, so the loop device is also throttled to THROTTLE_MBPS MB/s
# (default 150) through the blkio cgroup, when there is one, and both are
# run again there.
set -euo pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/../common.sh"
bench_args 0 "$@"
MIB=${1:-2048}
CORES=${CORES:-4}
COLD=${COLD:-1}
COLD_MIB=${COLD_MIB:-1024}
THROTTLE_MBPS=${THROTTLE_MBPS:-150}
command -v xxhsum >/dev/null || { echo "xxhsum (package xxhash) is needed" >&2; exit 2; }

TREE_DIR=${TREE_DIR:-/dev/shm}
[ -w "$TREE_DIR" ] || TREE_DIR=${TMPDIR:-/tmp}
WORK=$(mktemp -d "$TREE_DIR/dorv-hash-bench-XXXXXX")
MNT=""
LOOP=""
cleanup() {
  if [ -n "$MNT" ]; then umount "$MNT" 2>/dev/null || true; fi
  if [ -n "$LOOP" ]; then losetup -d "$LOOP" 2>/dev/null || true; fi
  if [ -n "${CGROUP:-}" ]; then rmdir "$CGROUP" 2>/dev/null || true; fi
  rm -rf "$WORK" "${COLD_WORK:-}"
}
trap cleanup EXIT

# make_files DIR MIB: half the bytes in 16 MiB files, half in 256 KiB files.
make_files() {
  local dir=$1 mib=$2 i
  mkdir -p "$dir/big" "$dir/small"
  for ((i = 0; i < mib / 32; i++)); do
    head -c $((16 << 20)) /dev/urandom > "$dir/big/b$i.bin"
  done
  for ((i = 0; i < mib * 2; i++)); do
    head -c $((256 << 10)) /dev/urandom > "$dir/small/s$(printf %05d $i).bin"
  done
}

median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
mbps() { echo "scale=0; $BYTES / 1048576 / $1" | bc; }
timed() {  # sets wall
  local t0 t1
  t0=$(now)
  "$@"
  t1=$(now)
  wall=$(echo "$t1 - $t0" | bc)
}

ROOT=$WORK/tree
DATA=$WORK/data
mkdir -p "$ROOT" "$DATA"
echo "making $MIB MiB of files in $ROOT ($(stat -f -c %T "$WORK"))..."
make_files "$ROOT" "$MIB"
BYTES=$(du -sb "$ROOT" | cut -f1)
"$CLI" --data "$DATA" new-catalog C >/dev/null
"$CLI" --data "$DATA" add C "$ROOT" --name M >/dev/null 2>&1
DB=$DATA/Catalogs/C.db
LIST=$WORK/list
(cd "$ROOT" && find . -type f | sort) > "$LIST"
cat "$ROOT"/big/* "$ROOT"/small/* > /dev/null  # warm

unhash() { [ -f "$DB" ] && python3 -c "import sqlite3,sys; c=sqlite3.connect(sys.argv[1]); c.execute('DELETE FROM hashes'); c.commit()" "$DB" || true; }

run_warm() {  # $1: cores
  local cores=$1 pin=0-$(($1 - 1)) d=() x=()
  for ((r = 0; r < RUNS; r++)); do
    unhash
    timed taskset -c "$pin" "$CLI" --data "$DATA" hash C M "$ROOT" --threads "$cores" 2>/dev/null
    d+=("$wall")
    timed sh -c "cd '$ROOT' && tr '\n' '\0' < '$LIST' | taskset -c '$pin' xargs -0 -P '$cores' -n 32 xxhsum -H2 > /dev/null 2>&1"
    x+=("$wall")
  done
  local dm xm
  dm=$(median "${d[@]}")
  xm=$(median "${x[@]}")
  printf 'warm, %2s core(s): dorv-cli hash %6.2f s (%5s MB/s)  xxhsum -H2 %6.2f s (%5s MB/s)  dorv/xxhsum throughput %.2f\n' \
    "$cores" "$dm" "$(mbps "$dm")" "$xm" "$(mbps "$xm")" "$(echo "scale=3; $xm / $dm" | bc)"
}

echo "$(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg); $((BYTES >> 20)) MiB in $(wc -l < "$LIST") files; median of $RUNS runs"
run_warm "$CORES"
run_warm 1

if [ "$COLD" = 1 ] && [ "$(id -u)" = 0 ]; then
  COLD_WORK=$(mktemp -d "${TMPDIR:-/tmp}/dorv-hash-cold-XXXXXX")
  IMG=$COLD_WORK/disk.img
  MNT=$COLD_WORK/mnt
  mkdir -p "$MNT"
  truncate -s $((COLD_MIB + COLD_MIB / 4 + 64))M "$IMG"
  mkfs.ext4 -q -F "$IMG"
  LOOP=$(losetup --find --show "$IMG")
  echo 1 > "/sys/block/$(basename "$LOOP")/queue/rotational"
  mount "$LOOP" "$MNT"
  make_files "$MNT/tree" "$COLD_MIB"
  sync
  BYTES=$(du -sb "$MNT/tree" | cut -f1)
  CDATA=$COLD_WORK/data
  mkdir -p "$CDATA"
  "$CLI" --data "$CDATA" new-catalog C >/dev/null
  "$CLI" --data "$CDATA" add C "$MNT/tree" --name M >/dev/null 2>&1
  DB=$CDATA/Catalogs/C.db
  (cd "$MNT/tree" && find . -type f | sort) > "$LIST"
  cold_runs() {  # $1: what the lines say; $2: a prefix that runs a command in the cgroup
    local d=() c=() dm cm
    for ((r = 0; r < RUNS; r++)); do
      unhash
      sync
      echo 3 > /proc/sys/vm/drop_caches
      timed $2 "$CLI" --data "$CDATA" hash C M "$MNT/tree" 2>/dev/null
      d+=("$wall")
      echo 3 > /proc/sys/vm/drop_caches
      timed $2 sh -c "cd '$MNT/tree' && tr '\n' '\0' < '$LIST' | xargs -0 cat > /dev/null"
      c+=("$wall")
    done
    dm=$(median "${d[@]}")
    cm=$(median "${c[@]}")
    printf 'cold, %s: dorv-cli hash %6.2f s (%5s MB/s)  cat %6.2f s (%5s MB/s)  dorv/cat time %.2f\n' \
      "$1" "$dm" "$(mbps "$dm")" "$cm" "$(mbps "$cm")" "$(echo "scale=3; $dm / $cm" | bc)"
  }
  cold_runs "rotating loop disk" ""
  if [ -d /sys/fs/cgroup/blkio ]; then
    CGROUP=/sys/fs/cgroup/blkio/dorv-hash-bench-$$
    mkdir "$CGROUP"
    echo "$(cat "/sys/block/$(basename "$LOOP")/dev") $((THROTTLE_MBPS * 1000000))" \
      > "$CGROUP/blkio.throttle.read_bps_device"
    cat > "$COLD_WORK/in-cgroup" <<EOS
#!/bin/sh
echo \$\$ > $CGROUP/tasks
exec "\$@"
EOS
    chmod +x "$COLD_WORK/in-cgroup"
    cold_runs "the loop disk throttled to $THROTTLE_MBPS MB/s" "$COLD_WORK/in-cgroup"
  fi
else
  echo "cold run left out (needs root; COLD=1)"
fi
