#!/usr/bin/env bash
# Runs the engine's data generator over a range of seeds, one process per
# seed and at most JOBS at once (default: every core), then joins the files
# in seed order. A seed whose file exists is not played again, so an
# interrupted run resumes where it stopped; each process writes <file>.part
# and renames it only when all its games are written.
#
#   tools/datagen.sh ENGINE GAMES NODES FIRST_SEED SEEDS OPENINGS OUTDIR [JOBS] [EVALUATION]
#
# Seeds FIRST_SEED .. FIRST_SEED+SEEDS-1 each play GAMES games at NODES nodes
# a move into OUTDIR/seed-<seed>.bin; the joined file is
# OUTDIR/data-<first>-<last>.bin. The search output of the games is dropped;
# each process's progress goes to OUTDIR/seed-<seed>.log. EVALUATION is the
# engine's (classical, neural or a network file; default classical).
set -euo pipefail

if (($# < 7 || $# > 9)); then
  sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
fi
engine=$(realpath "$1")
games=$2 nodes=$3 first=$4 count=$5
openings=$(realpath "$6")
outdir=$7
jobs=${8:-$(nproc)}
evaluation=${9:-classical}
mkdir -p "$outdir"
outdir=$(realpath "$outdir")
last=$((first + count - 1))

seq "$first" "$last" | while read -r seed; do
  [[ -f $outdir/seed-$seed.bin ]] || echo "$seed"
done | xargs -r -P "$jobs" -I{} sh -c \
  '"$1" datagen "$2" "$3" {} "$4" "$5/seed-{}.bin" "$6" >/dev/null 2>"$5/seed-{}.log" || { echo "seed {} failed, see $5/seed-{}.log" >&2; exit 255; }' \
  sh "$engine" "$games" "$nodes" "$openings" "$outdir" "$evaluation"

joined=$outdir/data-$first-$last.bin
: >"$joined.part"
for seed in $(seq "$first" "$last"); do
  cat "$outdir/seed-$seed.bin" >>"$joined.part"
done
mv "$joined.part" "$joined"
echo "$joined: $(($(stat -c %s "$joined") / 32)) positions"
