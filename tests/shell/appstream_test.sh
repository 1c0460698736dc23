#!/usr/bin/env bash
# The software-centre data checked as a distribution checks it: the AppStream file with the
# network checks on (an address in it that does not resolve fails), and, with the windows
# built, the tree the package installs under /usr (the AppStream file, the desktop entry it
# launches and the icons, together).
#   appstream_test.sh APPSTREAMCLI METAINFO [CMAKE BUILD_DIR SCRATCH_DIR]
set -euo pipefail
appstreamcli=$1 metainfo=$2
if ! command -v "$appstreamcli" >/dev/null; then
  echo "SKIP: appstreamcli is not installed (Debian package appstream)"
  exit 77
fi
"$appstreamcli" validate --pedantic "$metainfo"
[ $# -ge 5 ] || exit 0
cmake=$3 build=$4 scratch=$5
rm -rf "$scratch"
DESTDIR=$scratch "$cmake" --install "$build" --prefix /usr >/dev/null
"$appstreamcli" validate-tree --pedantic "$scratch"
