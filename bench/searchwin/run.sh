#!/bin/sh
# Builds and runs the search window benchmark (not run by CI):
#   bench/searchwin/run.sh [HITS]     (default 1000000)
set -e
here=$(cd "$(dirname "$0")/../.." && pwd)
build="${DORV_BENCH_BUILD:-$here/build-bench}"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDORV_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target bench_searchwin
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$build/bin/bench_searchwin" "${1:-1000000}"
