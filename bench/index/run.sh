#!/bin/sh
# Builds and runs the name index benchmark (not run by CI):
#   bench/index/run.sh [ENTRIES] [--fts5]   (default 1000000)
# ENTRIES 10000000 writes a catalog of about 500 MB in 50 medias and takes a
# few minutes. --fts5 also runs the SQLite FTS5 prototype on the same names.
set -e
here=$(cd "$(dirname "$0")/../.." && pwd)
build="${DORV_BENCH_BUILD:-$here/build-bench}"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDORV_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target bench_index
"$build/bin/bench_index" "${1:-1000000}"
if [ "$2" = "--fts5" ]; then
  python3 "$here/bench/index/fts5_prototype.py" "${1:-1000000}"
fi
