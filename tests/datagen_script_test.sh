#!/usr/bin/env bash
# tools/datagen.sh end to end on two tiny seeds: the first run adds the
# set's manifest line, a run after losing a seed's file makes the same
# bytes again and finds them matching, a set whose bytes differ from its
# line is refused, as are another recipe in the same folder and a folder
# inside a work tree.
#
#   tests/datagen_script_test.sh ENGINE OPENINGS
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
script=$here/../tools/datagen.sh
engine=$1 openings=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export MANIFEST=$tmp/manifest.tsv
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}
run() { "$script" "$engine" 2 300 "$1" 2 "$openings" "$2" 2 >"$tmp/out" 2>&1; }

run 5 "$tmp/set" || fail "first run: $(cat "$tmp/out")"
grep -q "added to" "$tmp/out" || fail "first run adds a line: $(cat "$tmp/out")"
[[ $(wc -l <"$MANIFEST") == 2 ]] || fail "header and one line: $(cat "$MANIFEST")"
line=$(tail -1 "$MANIFEST")
positions=$(($(stat -c %s "$tmp/set/data-5-6.bin") / 32))
[[ $(cut -f1-6 <<<"$line") == "set/data-5-6.bin	5	6	2	300	4" ]] || fail "recipe fields: $line"
[[ $(cut -f14 <<<"$line") == "$positions" ]] || fail "positions: $line"
[[ $(cut -f15 <<<"$line") == $(sha256sum <"$tmp/set/data-5-6.bin" | cut -c1-64) ]] || fail "hash: $line"

# A lost seed is played again, to the same bytes.
rm "$tmp/set/seed-6.bin"
run 5 "$tmp/set" || fail "resumed run: $(cat "$tmp/out")"
grep -q "matches" "$tmp/out" || fail "remade set matches: $(cat "$tmp/out")"
[[ $(wc -l <"$MANIFEST") == 2 ]] || fail "no second line: $(cat "$MANIFEST")"

# Other bytes under a listed name are refused.
printf 'x%.0s' $(seq 32) >"$tmp/set/seed-6.bin"
run 5 "$tmp/set" && fail "a changed set is refused"
grep -q "differs from its line" "$tmp/out" || fail "says why: $(cat "$tmp/out")"

# Another recipe in the same folder, and a folder inside a work tree.
"$script" "$engine" 2 400 5 2 "$openings" "$tmp/set" 2 >"$tmp/out" 2>&1 && fail "another recipe is refused"
grep -q "another recipe" "$tmp/out" || fail "says why: $(cat "$tmp/out")"
git init -q "$tmp/tree"
run 5 "$tmp/tree/data" && fail "a folder in a work tree is refused"
grep -q "inside a git work tree" "$tmp/out" || fail "says why: $(cat "$tmp/out")"

((failures == 0)) && echo "datagen script test passed"
exit $((failures > 0))
