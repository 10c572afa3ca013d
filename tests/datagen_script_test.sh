#!/usr/bin/env bash
# tools/network/datagen.sh end to end on two tiny seeds: the first run adds the
# set's manifest line, a run after losing a seed's file makes the same
# bytes again and finds them matching, a set whose bytes differ from its
# line is refused, as are another recipe in the same folder and a folder
# inside a work tree; progress lines go to stderr, the last one when the
# seeds end, counting the seeds from before a resume.
#
#   tests/datagen_script_test.sh ENGINE OPENINGS
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
script=$here/../tools/network/datagen.sh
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
clock='[0-9]+:[0-9]{2}:[0-9]{2}'
grep -Eq "^datagen.sh: 2/2 seeds, $positions positions, [0-9]+ positions/s, done in $clock\$" "$tmp/out" ||
  fail "the last progress line: $(cat "$tmp/out")"

# A lost seed is played again, to the same bytes. Its engine starts late,
# so that progress lines come while it plays, however fast the machine.
rm "$tmp/set/seed-6.bin"
printf '#!/bin/sh\nsleep 3\nexec "%s" "$@"\n' "$engine" >"$tmp/late-engine"
chmod +x "$tmp/late-engine"
DATAGEN_PROGRESS_SECONDS=1 "$script" "$tmp/late-engine" 2 300 5 2 "$openings" "$tmp/set" 2 >"$tmp/out" 2>"$tmp/err" ||
  fail "resumed run: $(cat "$tmp/out" "$tmp/err")"
[[ $(cat "$tmp/out") == "$tmp/set/data-5-6.bin: $positions positions"$'\n'"matches $MANIFEST" ]] ||
  fail "remade set matches, stdout as before: $(cat "$tmp/out")"
[[ $(wc -l <"$MANIFEST") == 2 ]] || fail "no second line: $(cat "$MANIFEST")"
grep -Eq "^datagen.sh: [12]/2 seeds, [0-9]+ positions, [0-9]+ positions/s, ($clock|\?) left\$" "$tmp/err" ||
  fail "progress lines while seed 6 plays: $(cat "$tmp/err")"
# Seed 5, there before, counts too.
[[ $(tail -1 "$tmp/err") =~ ^datagen.sh:\ 2/2\ seeds,\ $positions\ positions,\ [0-9]+\ positions/s,\ done\ in\ $clock$ ]] ||
  fail "the last progress line of the resumed run: $(cat "$tmp/err")"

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

# A Chess960 share: its columns in the line, another share refused on resume.
c960=$here/data/chess960.epd
run960() { "$script" "$engine" 2 300 7 1 "$openings" "$1" 2 classical "" "$c960" "$2" >"$tmp/out" 2>&1; }
DATAGEN_PROGRESS_SECONDS=0 run960 "$tmp/c960" 500 || fail "Chess960 run: $(cat "$tmp/out")"
grep -q " seeds, " "$tmp/out" && fail "no progress lines at DATAGEN_PROGRESS_SECONDS=0: $(cat "$tmp/out")"
line=$(tail -1 "$MANIFEST")
[[ $(cut -f16-18 <<<"$line") == "chess960.epd	$(sha256sum <"$c960" | cut -c1-64)	500" ]] || fail "Chess960 fields: $line"
[[ $(cut -f15 <<<"$line") == $(sha256sum <"$tmp/c960/data-7-7.bin" | cut -c1-64) ]] || fail "Chess960 hash: $line"
rm "$tmp/c960/seed-7.bin"
run960 "$tmp/c960" 500 && grep -q "matches" "$tmp/out" || fail "Chess960 set remade: $(cat "$tmp/out")"
run960 "$tmp/c960" 400 && fail "another share is refused"
grep -q "another recipe" "$tmp/out" || fail "says why: $(cat "$tmp/out")"

# A manifest from before the Chess960 columns: its line still checks, and
# its header gains the columns.
old_header=$(head -1 "$MANIFEST" | cut -f1-15)
printf '%s\n%s\n' "$old_header" "$(grep -P '^set/data-5-6.bin\t' "$MANIFEST" | cut -f1-15)" >"$tmp/old.tsv"
cp "$tmp/set/seed-5.bin" "$tmp/seed-5.keep"
rm -f "$tmp/set/seed-6.bin"
MANIFEST=$tmp/old.tsv run 5 "$tmp/set" && grep -q "matches" "$tmp/out" || fail "old line checks: $(cat "$tmp/out")"
[[ $(head -1 "$tmp/old.tsv") == $(head -1 "$MANIFEST") ]] || fail "old header upgraded: $(head -1 "$tmp/old.tsv")"
[[ $(wc -l <"$tmp/old.tsv") == 2 ]] || fail "no line added to the old manifest: $(cat "$tmp/old.tsv")"

((failures == 0)) && echo "datagen script test passed"
exit $((failures > 0))
