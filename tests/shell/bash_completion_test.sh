#!/usr/bin/env bash
# The bash completion file as bash uses it: the function it registers, given a command line,
# fills COMPREPLY from dorv-cli.
#   bash_completion_test.sh COMPLETION_FILE BIN_DIR SCRATCH_DIR
set -euo pipefail
file=$1 bin=$2 scratch=$3
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$scratch"
mkdir -p "$scratch/data"
export PATH=$bin:$PATH
dorv-cli --data "$scratch/data" new-catalog "Music/Rock Live" >/dev/null
dorv-cli --data "$scratch/data" new-catalog "Films" >/dev/null
mkdir -p "$scratch/media"
dorv-cli --data "$scratch/data" add Films "$scratch/media" --name "Disc One" >/dev/null 2>&1
dorv-cli --data "$scratch/data" add "Music/Rock Live" "$scratch/media" --name "Live 1" >/dev/null 2>&1

# shellcheck source=/dev/null
source "$file"
complete -p dorv-cli | grep -q -- "-F _dorv_cli" || fail "dorv-cli has no completion"

# expect EXPECTED WORD...: the candidates for the last WORD, as typed, joined with '|'.
expect() {
    local expected=$1 got
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _dorv_cli 2>/dev/null || fail "_dorv_cli failed on $*"
    got=$(IFS='|'; echo "${COMPREPLY[*]}")
    [ "$got" = "$expected" ] || fail "'$*': got '$got', expected '$expected'"
}

d=$scratch/data
expect "search" dorv-cli se
expect "Music/" dorv-cli --data "$d" medias Mu
expect "Music/Rock Live" dorv-cli --data "$d" medias Music/
expect "Disc One" dorv-cli --data "$d" ls Films ""
expect "Disc One" dorv-cli --data "$d" ls \'Films\' "Disc\ O"
expect "Live 1" dorv-cli --data "$d" ls "Music/Rock\ Live" ""
expect "--dirs-only" dorv-cli add --dirs
expect "starts" dorv-cli search --pos st
expect "delete-catalog|delete-folder" dorv-cli delete-
expect "rename-catalog|rename-folder" dorv-cli rename-
expect "Music/" dorv-cli --data "$d" rename-folder Mu
expect "Films" dorv-cli --data "$d" move Fi
expect "--json" dorv-cli medias Films --js
rm -rf "$scratch"
echo "bash completion works"
