#!/usr/bin/env bash
# Builds the Debian package dorv_<version>_<arch>.deb and checks it with lintian.
#   scripts/package.sh
# A release build of the programs alone, in build-deb/ (DORV_DEB_BUILD_DIR), with Debian's
# hardening flags from dpkg-buildflags. Works on a fresh machine: installs what is missing of
# the build's packages (the list in scripts/setup.sh) and of the packaging tools.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh deps
PACKAGES=(dpkg-dev file fakeroot lintian)
scripts/install-packages.sh "${PACKAGES[@]}"

# CMake reads CFLAGS, CXXFLAGS and LDFLAGS, not CPPFLAGS (which holds _FORTIFY_SOURCE).
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
export CFLAGS="$CFLAGS $CPPFLAGS" CXXFLAGS="$CXXFLAGS $CPPFLAGS"

BUILD=${DORV_DEB_BUILD_DIR:-build-deb}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDORV_BUILD_TESTS=OFF
cmake --build "$BUILD" -j "$(nproc)"
(cd "$BUILD" && cpack -G DEB)
deb=$(ls -t "$BUILD"/dorv_*.deb | head -n 1)
echo "package: $deb"
lintian --info "$deb"
