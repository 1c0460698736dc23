#!/usr/bin/env bash
# Builds the Debian package dorv_<version>_<arch>.deb in the build folder and checks it
# with lintian.
#   scripts/package.sh
# Uses the build folder of scripts/setup.sh (DORV_BUILD_DIR, default build/); installs the
# packaging tools when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(dpkg-dev file fakeroot lintian)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

BUILD=${DORV_BUILD_DIR:-build}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$BUILD" -j "$(nproc)"
(cd "$BUILD" && cpack -G DEB)
deb=$(ls -t "$BUILD"/dorv_*.deb | head -n 1)
echo "package: $deb"
lintian --info "$deb"
