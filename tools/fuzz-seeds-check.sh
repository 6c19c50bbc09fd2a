#!/bin/sh
# fuzz-seeds-check.sh <script-API fuzz program> <seed corpus folder>
# Fails when the seed corpus is not the one the program writes for the
# functions it reaches now (SCRIPT_API_FUZZ_SEEDS): a function registered
# since the seeds were written would be reached by no seed. The seeds are the
# folder's s<number> files; other inputs kept beside them are not compared.
# To refresh: SCRIPT_API_FUZZ_SEEDS=<corpus folder> <program> -runs=0 <empty folder>
set -u
program=$1
seeds=$2

fail() {
    echo "fuzz-seeds-check: $*" >&2
    exit 1
}

[ -x "$program" ] || fail "no fuzz program $program"
[ -d "$seeds" ] || fail "no seed corpus folder $seeds"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/lumen-fuzzseeds-XXXXXX") || fail "no scratch folder"
trap 'rm -rf "$scratch"' EXIT INT TERM
mkdir "$scratch/empty" "$scratch/seeds" "$scratch/kept"
for seed in "$seeds"/s[0-9][0-9][0-9]*; do
    [ -f "$seed" ] && cp "$seed" "$scratch/kept/"
done
SCRIPT_API_FUZZ_SEEDS="$scratch/seeds" "$program" -runs=0 "$scratch/empty" >"$scratch/log" 2>&1 || {
    cat "$scratch/log" >&2
    fail "$program wrote no seeds"
}
grep ' seeds for ' "$scratch/log"
diff -r "$scratch/seeds" "$scratch/kept" >"$scratch/diff" 2>&1 || {
    cat "$scratch/diff" >&2
    fail "the seeds of $seeds are not those of the functions $program reaches now; refresh them with SCRIPT_API_FUZZ_SEEDS=$seeds $program -runs=0 <empty folder>"
}
