#!/usr/bin/env bash
# The include cycle check on small source trees: it passes a tree whose units
# and folders include each other one way, and fails, naming the cycle, a tree
# with a cycle between units or between folders.
#   include_cycles_test.sh PYTHON SCRIPT SCRATCH_DIR
set -euo pipefail
python=$1 script=$2 scratch=$3
fail() { echo "FAIL: $*" >&2; exit 1; }

# tree NAME FILE:INCLUDED... : a tree under src/ whose FILE includes INCLUDED
# (both paths under src/, ',' between several included files).
tree() {
    local root=$scratch/$1/src
    shift
    rm -rf "$root"
    mkdir -p "$root/engine" "$root/windows"
    for spec in "$@"; do
        local file=${spec%%:*} included=${spec#*:}
        mkdir -p "$(dirname "$root/$file")"
        : >>"$root/$file"
        IFS=',' read -ra list <<<"$included"
        for inc in "${list[@]}"; do
            [ -n "$inc" ] || continue
            mkdir -p "$(dirname "$root/$inc")"
            : >>"$root/$inc"
            echo "#include \"$inc\"" >>"$root/$file"
        done
    done
}

# expect NAME RC TEXT: the check over tree NAME exits with RC and, when TEXT
# is not empty, prints it.
expect() {
    local root=$scratch/$1/src rc=0 out
    out=$("$python" "$script" "$root" --folders "$root/engine" "$root/windows") || rc=$?
    [ "$rc" = "$2" ] || fail "$1: exit $rc, wanted $2: $out"
    [ -z "$3" ] || grep -qF -- "$3" <<<"$out" || fail "$1: no '$3' in: $out"
}

tree one-way \
    "engine/search/kxFind.cpp:engine/search/kxFind.h,engine/store/kxBase.h" \
    "engine/store/kxBase.cpp:engine/store/kxBase.h" \
    "windows/search/frmFind.cpp:engine/search/kxFind.h,windows/common/TextQt.h"
expect one-way 0 ""

tree unit-cycle \
    "engine/store/kxA.h:engine/store/kxB.h" \
    "engine/store/kxB.h:engine/store/kxA.h"
expect unit-cycle 1 "include cycle between: engine/store/kxA, engine/store/kxB"

# No unit cycle: the store's one file that reaches up closes a folder loop.
tree folder-cycle \
    "engine/search/kxFind.cpp:engine/store/kxBase.h" \
    "engine/store/kxIndexed.cpp:engine/search/kxIndex.h"
expect folder-cycle 1 "include cycle between folders: engine/search, engine/store"
expect folder-cycle 1 "engine/store -> engine/search"

tree halves-cycle \
    "windows/common/TextQt.cpp:engine/store/kxBase.h" \
    "engine/store/kxBase.cpp:windows/common/TextQt.h"
expect halves-cycle 1 "include cycle between folders: engine/store, windows/common"

echo "include cycle check: all cases pass"
