#!/usr/bin/env bash
# Sets up a Debian 12 machine for Dorv and builds it.
#   scripts/setup.sh run    install what is missing, build, start dorv
#   scripts/setup.sh test   install what is missing, build, run every test
#   scripts/setup.sh deps   install what building the programs needs, nothing else
set -euo pipefail
cd "$(dirname "$0")/.."

# What building the programs needs (scripts/package.sh installs these too).
PACKAGES=(g++ cmake ninja-build pkg-config qt6-base-dev libarchive-dev libpcre2-dev libicu-dev
          libblkid-dev qt6-translations-l10n libsqlite3-dev libexiv2-dev libtag1-dev
          libavformat-dev libavcodec-dev libavutil-dev libjpeg62-turbo-dev libffmpegthumbnailer-dev
          libfuse3-dev libxxhash-dev)
# What the tests and the other checks of `test` need besides (a build folder
# made by `run` builds the tests as well).
TEST_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev zip clang libclang-rt-14-dev
               clang-format git groff-base appstream desktop-file-utils python3 xvfb xdotool
               openbox imagemagick x11-utils libarchive-tools p7zip-full xorriso gcab zstd lz4
               xz-utils bzip2 dosfstools exfatprogs exfat-fuse ntfs-3g
               libimage-exiftool-perl ffmpeg fuse3 attr fusefat xxhash plocate)

MODE=${1:-run}
case "$MODE" in
  deps) scripts/install-packages.sh "${PACKAGES[@]}" ;;
  run | test) scripts/install-packages.sh "${PACKAGES[@]}" "${TEST_PACKAGES[@]}" ;;
  *)
    echo "usage: scripts/setup.sh [run|test|deps]" >&2
    exit 2
    ;;
esac
[ "$MODE" = deps ] && exit 0

# The checks hold every build to no warnings at all.
WERROR=OFF
[ "$MODE" = test ] && WERROR=ON
BUILD=${DORV_BUILD_DIR:-build}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE="${DORV_BUILD_TYPE:-Release}" \
  -DDORV_WERROR="$WERROR"
cmake --build "$BUILD" -j "$(nproc)"

case "$MODE" in
  run)
    if [ -x "$BUILD/bin/dorv" ]; then exec "$BUILD/bin/dorv"; else exec "$BUILD/bin/dorv-cli" catalogs; fi
    ;;
  test)
    export QT_QPA_PLATFORM=offscreen
    # Every C++ file as .clang-format has it.
    scripts/check-format.sh
    # The engine and plug-in tests again under AddressSanitizer and
    # UndefinedBehaviorSanitizer (no windows: the lean part that reads outside
    # input), in the clang build that also makes the fuzz targets, so one
    # instrumented build serves both. -O1 without full debug info keeps the
    # compile short. The soak runs (label slow) run once, in the ordinary build
    # below.
    SAN=${DORV_SAN_BUILD_DIR:-build-san}
    CC=clang CXX=clang++ cmake -S . -B "$SAN" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
      -DDORV_FUZZ=ON -DDORV_BUILD_GUI=OFF -DDORV_WERROR=ON
    cmake --build "$SAN" -j "$(nproc)"
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
      ctest --test-dir "$SAN" --output-on-failure -j "$(nproc)" -LE slow
    # Every fuzz target over its seed corpus (fuzz/corpus/<name>), as many at
    # a time as there are cores: each seed once, so a test run fails for the
    # code it holds, never for what a random walk happened to meet (the
    # libraries loop on some inputs such walks find: fuzz/hangs/). Hunting
    # is asked for: DORV_FUZZ_RUNS=100000 (new inputs go to a scratch corpus
    # in the build folder), DORV_FUZZ_SECONDS to bound the time.
    fuzz_one() {
      local name=$1
      mkdir -p "$SAN/corpus/$name"
      if ! "$SAN/fuzz/fuzz_$name" -seed=1 -runs="${DORV_FUZZ_RUNS:-0}" \
        -max_total_time="${DORV_FUZZ_SECONDS:-60}" -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$SAN/" "$SAN/corpus/$name" \
        "fuzz/corpus/$name/" 2>"$SAN/fuzz_$name.log"; then
        echo "fuzz_$name failed:"
        tail -n 60 "$SAN/fuzz_$name.log"
        return 1
      fi
      echo "fuzz_$name: $(grep -E "^stat::number_of_executed_units" "$SAN/fuzz_$name.log" || true)"
    }
    export -f fuzz_one
    export SAN
    find fuzz/corpus -mindepth 1 -maxdepth 1 -type d -printf '%f\n' | sort |
      xargs -P "$(nproc)" -I{} bash -c 'fuzz_one "$1"' _ {}
    # The ordinary build's tests last, so their summary closes the output.
    ctest --test-dir "$BUILD" --output-on-failure -j "$(nproc)"
    ;;
esac
