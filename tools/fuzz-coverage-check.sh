#!/bin/sh
# fuzz-coverage-check.sh <fuzz program> <seed corpus folder>
# Compares the seeds' coverage with filler's: an empty input and, for each
# length of a seed, that many zero bytes, 0xff bytes and 'a's. Fails when the
# seeds reach less than the filler, or as much and no seed takes a path of
# its own: one that covers as much as none of the filler of its length does.
# A harness that never hands its bytes to the parser, or looks only at their
# length, covers on each seed what filler of its length covers. Each run
# executes its inputs once (-runs=0) and reports "cov: N", over the inputs of
# its folder.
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
mkdir "$scratch/filler" "$scratch/seeds" "$scratch/artifacts"
: >"$scratch/filler/empty"
# Copies: libFuzzer may write into the first corpus folder it is given.
cp -R "$seeds/." "$scratch/seeds/"
# One filler of each kind a length: seeds of the same length share theirs.
find "$scratch/seeds" -type f | while read -r file; do wc -c <"$file"; done | sort -un |
    while read -r length; do
        [ "$length" -gt 0 ] || continue
        head -c "$length" /dev/zero >"$scratch/filler/zeros-$length"
        tr '\000' '\377' <"$scratch/filler/zeros-$length" >"$scratch/filler/ff-$length"
        tr '\000' 'a' <"$scratch/filler/zeros-$length" >"$scratch/filler/a-$length"
    done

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

# Twice: a harness whose library runs threads of its own covers a few edges
# more or less from run to run; the less is the filler's floor.
filler=$(coverage "$scratch/filler") || exit 1
again=$(coverage "$scratch/filler") || exit 1
floor=$filler
[ "$again" -ge "$filler" ] && filler=$again || floor=$again
seeded=$(coverage "$scratch/seeds") || exit 1
# A short reading of the seeds gets a second run too (on a busy machine a
# harness of the network layer was seen two edges short of its usual), and
# the more of the two is theirs: a harness that reads only the lengths
# falls short both times.
if [ "$seeded" -lt "$floor" ]; then
    more=$(coverage "$scratch/seeds") || exit 1
    [ "$more" -le "$seeded" ] || seeded=$more
fi
echo "coverage: filler of the seeds' lengths $floor to $filler, seed corpus $seeded"
# A target whose coverage cannot be told from filler's is named, with why,
# beside this script.
exempt=$(grep "^$(basename "$program") " "$(dirname "$0")/fuzz-coverage-exempt.txt" 2>/dev/null | cut -d' ' -f2-)
if [ -n "$exempt" ]; then
    echo "coverage: not compared with filler (tools/fuzz-coverage-exempt.txt): $exempt"
    exit 0
fi
[ "$seeded" -ge "$floor" ] ||
    fail "the seeds of $seeds reach less coverage than filler of their lengths ($seeded, $floor): seeds are missing for what filler reaches"
[ "$seeded" -gt "$filler" ] && exit 0
# As much: a small parser's every branch may be reached by filler too. Then
# one seed at least must take a path no filler of its length takes.
mkdir "$scratch/one"
for file in $(find "$scratch/seeds" -type f | sort | head -n 20); do
    length=$(wc -c <"$file")
    [ "$length" -gt 0 ] || continue
    rm -f "$scratch/one/"*
    cp "$file" "$scratch/one/seed"
    own=$(coverage "$scratch/one") || exit 1
    same=no
    for kind in zeros ff a; do
        rm -f "$scratch/one/"*
        cp "$scratch/filler/$kind-$length" "$scratch/one/filler"
        [ "$(coverage "$scratch/one")" != "$own" ] || same=yes
    done
    if [ $same = no ]; then
        echo "coverage: seed $(basename "$file") covers $own, no filler of its $length bytes does"
        exit 0
    fi
done
fail "the seeds of $seeds reach no more coverage than filler of their lengths ($seeded, $filler) and each covers what filler of its length covers: the harness looks at its input's length only"