#!/usr/bin/env bash
# Saves pictures of Dorv's windows as PNG files, for people to look at.
#
#   scripts/screenshots.sh [--program] [output folder]   (default: build/screenshots)
#
# Every UI test (tests/ui/tst_*) saves pictures of the windows it drives when
# DORV_SCREENSHOT_DIR names a folder (tests/ui/support/Screenshots.h); they are
# drawn offscreen, so no display is needed. To add a window, call
# SaveScreenshot(window, "name") in its test.
#
# --program also starts the real program on a virtual X display (xvfb-run) and
# captures the whole screen while the splash is up and after it has gone
# (needs xvfb and ImageMagick's import).
# Not run by CI.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${DORV_BUILD_DIR:-$root/build}
program=0
if [[ "${1:-}" == "--program" ]]; then
  program=1
  shift
fi
out=$(realpath -m "${1:-$build/screenshots}")

if [[ ! -f "$build/build.ninja" && ! -f "$build/Makefile" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" -j2
mkdir -p "$out"

shopt -s nullglob
for test in "$build"/tests/bin/tst_*; do
  if ! DORV_SCREENSHOT_DIR="$out" QT_QPA_PLATFORM=offscreen "$test" >/dev/null 2>&1; then
    echo "warning: $(basename "$test") failed; its pictures may be missing" >&2
  fi
done

if (( program )); then
  xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    "$1/bin/dorv" & pid=$!
    sleep 1
    import -window root "$2/program_splash.png"
    sleep 3
    import -window root "$2/program_window.png"
    kill "$pid"
  ' _ "$build" "$out"
fi

echo "Screenshots in $out:"
ls "$out"
