#!/bin/sh
# fuzz-coverage-check.sh <fuzz program> <seed corpus folder>
# Fails when the seeds reach no more coverage than an empty input: a harness
# that never hands its bytes to the parser covers the same whatever it gets.
# Each run executes its inputs once (-runs=0) and reports "cov: N".
set -u
program=$1
seeds=$2

fail() {
    echo "fuzz-coverage-check: $*" >&2
    exit 1
}

[ -x "$program" ] || fail "no fuzz program $program"
[ -d "$seeds" ] || fail "no seed corpus folder $seeds"
[ -n "$(ls -A "$seeds")" ] || fail "the seed corpus $seeds is empty"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/lumen-fuzzcov-XXXXXX") || fail "no scratch folder"
trap 'rm -rf "$scratch"' EXIT INT TERM
mkdir "$scratch/empty" "$scratch/seeds" "$scratch/artifacts"
: >"$scratch/empty/empty"
# Copies: libFuzzer may write into the first corpus folder it is given.
cp -R "$seeds/." "$scratch/seeds/"

# The coverage a run reports once its inputs are executed ("INITED" or "DONE").
coverage() {
    "$program" -runs=0 -timeout=30 -rss_limit_mb=2048 -artifact_prefix="$scratch/artifacts/" "$1" \
        >"$scratch/log" 2>&1 || {
        cat "$scratch/log" >&2
        fail "$program failed on $1"
    }
    value=$(sed -n 's/.*\(INITED\|DONE\) *cov: *\([0-9][0-9]*\).*/\2/p' "$scratch/log" | tail -n 1)
    [ -n "$value" ] || {
        cat "$scratch/log" >&2
        fail "$program printed no coverage for $1"
    }
    echo "$value"
}

empty=$(coverage "$scratch/empty") || exit 1
seeded=$(coverage "$scratch/seeds") || exit 1
echo "coverage: empty input $empty, seed corpus $seeded"
[ "$seeded" -gt "$empty" ] || fail "the seeds of $seeds reach no more coverage than an empty input ($seeded, $empty): the harness ignores its input"
