#!/usr/bin/env bash
# An install at a fresh prefix is a working copy: dorv-cli finds the plug-ins (a ZIP inside
# an added folder is listed), the data goes to $XDG_DATA_HOME/dorv and nothing is written
# into the prefix; moved elsewhere as a whole, the prefix still works.
#   install_test.sh CMAKE BUILD_DIR SCRATCH_DIR VERSION
set -euo pipefail
cmake=$1 build=$2 scratch=$3 version=$4
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$scratch"
mkdir -p "$scratch/media/docs" "$scratch/home"
"$cmake" --install "$build" --prefix "$scratch/prefix" >/dev/null

# A media folder with a ZIP in it.
echo "notes" >"$scratch/media/docs/readme.txt"
echo "data" >"$scratch/media/docs/table.csv"
(cd "$scratch/media" && "$cmake" -E tar cf pack.zip --format=zip docs && rm -r docs)

export HOME=$scratch/home XDG_DATA_HOME=$scratch/xdg
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

check_copy() {
    local prefix=$1 cli=$1/bin/dorv-cli listing
    [ "$("$cli" --version)" = "dorv-cli $version" ] || fail "$cli --version"
    listing=$("$cli" ls Test Disc pack.zip/docs) || fail "ls in $prefix"
    grep -q "readme.txt" <<<"$listing" || fail "no ZIP entries listed from $prefix: $listing"
    grep -q "table.csv" <<<"$listing" || fail "no ZIP entries listed from $prefix: $listing"
    if [ -x "$prefix/bin/dorv" ]; then
        [ "$("$prefix/bin/dorv" --version)" = "dorv $version" ] || fail "dorv --version"
        "$prefix/bin/dorv" --help | grep -q -- "--version" || fail "dorv --help"
    fi
}

prefix=$scratch/prefix
"$prefix/bin/dorv-cli" new-catalog Test >/dev/null
"$prefix/bin/dorv-cli" add Test "$scratch/media" --name Disc >/dev/null 2>&1 ||
    fail "add from the installed copy"
check_copy "$prefix"
[ -s "$XDG_DATA_HOME/dorv/Catalogs/Test.cat" ] || fail "the catalog is not in XDG_DATA_HOME"
[ -z "$(find "$prefix" -name 'Catalogs' -o -name 'Dorv.*')" ] || fail "data written into the prefix"
[ -n "$(find "$prefix" -path '*/dorv/plugins/Zelvik.so')" ] || fail "no installed ZIP plug-in"
[ -n "$(find "$prefix" -path '*/dorv/Languages/*.lng')" ] || fail "no installed languages"
for unit in dorv-watch.service dorv-update-mounted.service dorv-update-mounted.timer; do
    [ -s "$prefix/lib/systemd/user/$unit" ] || fail "no installed user unit $unit"
done

mv "$prefix" "$scratch/moved"
check_copy "$scratch/moved"
rm -rf "$scratch"
echo "installed copy works at $prefix and after a move"
