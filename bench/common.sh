# Sourced by the tree benchmarks (bench/*/run.sh) after they set HERE to their
# own folder: the arguments and the timing helpers they all share.

# bench_args DEFAULT_FILES [FILES [FOLDERS]]: sets FILES (DEFAULT_FILES when
# not given), FOLDERS (FILES / 10 when not given), RUNS (the environment's, or
# 3), BIN (DORV_BIN, or the build's bin folder) and CLI; exits 2 when dorv-cli
# is not there.
bench_args() {
  FILES=${2:-$1}
  FOLDERS=${3:-$((FILES / 10))}
  RUNS=${RUNS:-3}
  BIN=${DORV_BIN:-$HERE/../../build/bin}
  CLI=$BIN/dorv-cli
  [ -x "$CLI" ] || { echo "dorv-cli not found in $BIN (set DORV_BIN)" >&2; exit 2; }
}

now() { date +%s.%N; }
best() { printf '%s\n' "$@" | sort -g | head -1; }
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# drop_caches: empties the page, dentry and inode caches (root only); false
# when they cannot be dropped here.
drop_caches() {
  [ -w /proc/sys/vm/drop_caches ] || return 1
  sync && echo 3 > /proc/sys/vm/drop_caches
}
