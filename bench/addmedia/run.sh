#!/usr/bin/env bash
# Adding a media from the program against dorv-cli add, on the same tree in
# the same run (not run by CI).
#
#   bench/addmedia/run.sh [FILES [FOLDERS]]     (default 200000 files in 20000 folders)
#   DORV_BIN=build/bin bench/addmedia/run.sh
#
# Needs a build with -DDORV_BUILD_BENCH=ON (the driver program addmedia_driver,
# which presses Add in the real dialog on the offscreen platform). Generates
# the tree in a temporary folder, warms the cache, then, best of RUNS
# (default 3), times dorv-cli add (whole process) and the program's add (from
# pressing Add to the success question), and reports how often the progress
# labels changed and the longest time between two changes.
# Targets: the labels change at least once a second; the program's add takes
# at most 10% longer than dorv-cli add.
set -euo pipefail

FILES=${1:-200000}
FOLDERS=${2:-$((FILES / 10))}
RUNS=${RUNS:-3}
HERE=$(cd "$(dirname "$0")" && pwd)
BIN=${DORV_BIN:-$HERE/../../build/bin}
CLI=$BIN/dorv-cli
DRIVER=${DORV_DRIVER:-$BIN/addmedia_driver}
[ -x "$CLI" ] || { echo "dorv-cli not found in $BIN (set DORV_BIN)" >&2; exit 2; }
[ -x "$DRIVER" ] || { echo "addmedia_driver not found: $DRIVER (build with -DDORV_BUILD_BENCH=ON, or set DORV_DRIVER)" >&2; exit 2; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/dorv-addmedia-XXXXXX")
trap 'rm -rf "$WORK"' EXIT
ROOT=$WORK/tree
DATA=$WORK/data
mkdir -p "$ROOT" "$DATA"

echo "generating $FILES files in $FOLDERS folders..."
python3 "$HERE/../make_tree.py" "$ROOT" "$FILES" "$FOLDERS"

now() { date +%s.%N; }
best() { printf '%s\n' "$@" | sort -g | head -1; }

"$CLI" --data "$DATA" new-catalog Warm >/dev/null
"$CLI" --data "$DATA" add Warm "$ROOT" >/dev/null  # warms the cache

cli_times=()
gui_times=()
changes=()
gaps=()
for run in $(seq 1 "$RUNS"); do
  "$CLI" --data "$DATA" new-catalog "Cli$run" >/dev/null
  t0=$(now)
  "$CLI" --data "$DATA" add "Cli$run" "$ROOT" >/dev/null
  t1=$(now)
  cli_times+=("$(echo "$t1 - $t0" | bc -l)")

  "$CLI" --data "$DATA" new-catalog "Gui$run" >/dev/null
  out=$("$DRIVER" "$DATA" "$BIN/plugins" "Gui$run" "$ROOT")
  gui_times+=("$(awk '/^add_seconds/ {print $2}' <<<"$out")")
  changes+=("$(awk '/^label_changes/ {print $2}' <<<"$out")")
  gaps+=("$(awk '/^longest_gap_ms/ {print $2}' <<<"$out")")
done

cli_best=$(best "${cli_times[@]}")
gui_best=$(best "${gui_times[@]}")
ratio=$(echo "$gui_best / $cli_best" | bc -l)
max_gap=$(printf '%s\n' "${gaps[@]}" | sort -n | tail -1)
min_changes=$(printf '%s\n' "${changes[@]}" | sort -n | head -1)
rate=$(echo "$min_changes / $gui_best" | bc -l)

printf 'tree:               %d files, %d folders\n' "$FILES" "$FOLDERS"
printf 'dorv-cli add:       %.3f s (best of %d)\n' "$cli_best" "$RUNS"
printf 'program add:        %.3f s (best of %d; %.3f x dorv-cli; target <= 1.10)\n' "$gui_best" "$RUNS" "$ratio"
printf 'label changes:      %d or more per add (%.1f per second)\n' "$min_changes" "$rate"
printf 'longest label gap:  %d ms (target <= 1000)\n' "$max_gap"
