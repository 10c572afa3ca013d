#!/usr/bin/env bash
# Runs the engine's data generator over a range of seeds, one process per
# seed and at most JOBS at once (default: every core), joins the files in
# seed order, and writes or checks the data set's line in the manifest.
#
#   tools/network/datagen.sh ENGINE GAMES NODES FIRST_SEED SEEDS OPENINGS OUTDIR [JOBS] [EVALUATION] [TABLES]
#                    [CHESS960 SHARE]
#
# Seeds FIRST_SEED .. FIRST_SEED+SEEDS-1 each play GAMES games at NODES nodes
# a move into OUTDIR/seed-<seed>.bin; the joined file is
# OUTDIR/data-<first>-<last>.bin. EVALUATION is the engine's (classical,
# neural or a network file; default classical); TABLES a tablebase folder
# that adjudicates the results (default none; "" for none before CHESS960).
# CHESS960 is a file of Chess960 start positions (tests/data/chess960.epd)
# and SHARE the games per mille that start from one of them. Each process's progress goes
# to OUTDIR/seed-<seed>.log, its search output is dropped.
#
# Resuming: a seed whose file exists is not played again, and each process
# writes <file>.part and renames it only when all its games are written, so
# running the same command again continues where it stopped. OUTDIR/recipe
# keeps the first run's arguments; a run with other ones is refused.
# OUTDIR must lie outside every git work tree: data is not the repository's.
#
# Progress goes to stderr every DATAGEN_PROGRESS_SECONDS (default 30; 0: none)
# while the seeds are played, and once when they end:
#   datagen.sh: 12/300 seeds, 362418 positions, 241 positions/s, 10:00:00 left
#   datagen.sh: 300/300 seeds, 9024180 positions, 240 positions/s, done in 10:26:40
# Seeds and positions count the whole range, files from before a resume
# too, positions the finished seed files and those being written; the rate
# and the time left (from the seeds finished, "?" until one is) are this
# run's alone. A run stopped by a failed seed ends with "stopped after".
#
# The manifest (MANIFEST, default net/data-manifest.tsv of this clone)
# has one line per data set: its recipe, the commit of the tree the script
# runs from (the binary is to be built from it; "-dirty" when the tree has
# changes), the hashes of the network and tables used, and the number of
# positions and hash of the joined file. A set already listed must come out
# byte for byte as listed; a new one is appended.
set -euo pipefail

if (($# < 7 || $# > 12 || $# == 11)); then
  sed -n '2,38p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
fi
progress_every=${DATAGEN_PROGRESS_SECONDS:-30}
if [[ ! $progress_every =~ ^[0-9]+$ ]]; then
  echo "datagen.sh: DATAGEN_PROGRESS_SECONDS=$progress_every: a whole number of seconds (0: no progress lines)" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
engine=$(realpath "$1")
games=$2 nodes=$3 first=$4 count=$5
openings=$(realpath "$6")
outdir=$7
jobs=${8:-$(nproc)}
evaluation=${9:-classical}
tables=${10:-}
chess960=${11:-} share=${12:-}
if [[ $chess960 ]]; then chess960=$(realpath "$chess960"); fi
manifest=${MANIFEST:-$repo/net/data-manifest.tsv}
if [[ $tables ]]; then tables=$(realpath "$tables"); fi
if [[ $evaluation != classical && $evaluation != neural ]]; then evaluation=$(realpath "$evaluation"); fi

mkdir -p "$outdir"
outdir=$(realpath "$outdir")
if git -C "$outdir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "datagen.sh: $outdir is inside a git work tree; keep data outside it" >&2
  exit 1
fi
last=$((first + count - 1))

sha() { sha256sum "$1" | cut -c1-64; }
case $evaluation in
  classical) network=- ;;
  neural) network=$(sha "$repo/net/brunvolt.nnue") ;;
  *) network=$(sha "$evaluation") ;;
esac
tables_hash=-
if [[ $tables ]]; then
  # The win/draw/loss tables of up to 4 pieces: the only ones adjudication reads.
  tables_hash=$(cd "$tables" && ls | grep -E '^[KQRBNP]{1,3}v[KQRBNP]{1,3}\.rtbw$' |
    awk '{ s = $0; gsub(/v|\.rtbw/, "", s); if (length(s) <= 4) print }' | sort | xargs -r sha256sum | sha256sum | cut -c1-64)
fi
chess960_hash=-
[[ $chess960 ]] && chess960_hash=$(sha "$chess960")
commit=$(git -C "$repo" rev-parse --short=12 HEAD 2>/dev/null || echo unknown)
# The manifest this script appends to is not a change to what makes the data.
git -C "$repo" diff --quiet HEAD -- . ':!net/data-manifest.tsv' 2>/dev/null || commit="$commit-dirty"
# What the seeds' files are made of, by content rather than path (a new
# work tree or machine has other paths): a resumed run must use the same.
recipe="games=$games nodes=$nodes openings=$(sha "$openings") network=$network tables=$tables_hash commit=$commit"
# Only a Chess960 share adds to it, so a folder begun before it still resumes.
[[ $chess960 ]] && recipe="$recipe chess960=$chess960_hash share=$share"
if [[ -f $outdir/recipe ]]; then
  if [[ $(cat "$outdir/recipe") != "$recipe" ]]; then
    echo "datagen.sh: $outdir was made with another recipe:" >&2
    echo "  had:   $(cat "$outdir/recipe")" >&2
    echo "  asked: $recipe" >&2
    exit 1
  fi
else
  echo "$recipe" >"$outdir/recipe"
fi

# ---------------------------------------------------------------- progress
printf -v started '%(%s)T' -1
# "<seeds done> <positions>" of the range: the finished seed files, and the
# .part files this run writes (older ones are from a stopped run, to be
# written anew).
tally() {
  find "$outdir" -maxdepth 1 \( -name 'seed-*.bin' -o -name 'seed-*.bin.part' -newermt "@$started" \) \
    -printf '%f %s\n' 2>/dev/null | awk -v first="$first" -v last="$last" '
    { seed = $1; sub(/^seed-/, "", seed); part = sub(/\.bin\.part$/, "", seed); sub(/\.bin$/, "", seed)
      if (seed !~ /^[0-9]+$/ || seed + 0 < first || seed + 0 > last) next
      if (!part) done++
      positions += int($2 / 32) }
    END { print done + 0, positions + 0 }'
}
read -r done_before positions_before < <(tally)
clock() { printf '%d:%02d:%02d' $(($1 / 3600)) $(($1 / 60 % 60)) $(($1 % 60)); }
# One progress line; $1 is how it ends: "left" (the time left) or "done in"
# or "stopped after" (the time taken).
progress_line() {
  local now finished positions elapsed rate end
  printf -v now '%(%s)T' -1
  read -r finished positions < <(tally)
  elapsed=$((now - started))
  rate=$(((positions - positions_before) / (elapsed > 0 ? elapsed : 1)))
  if [[ $1 != left ]]; then
    end="$1 $(clock "$elapsed")"
  elif ((finished > done_before)); then
    end="$(clock $(((count - finished) * elapsed / (finished - done_before)))) left"
  else
    end="? left"
  fi
  echo "datagen.sh: $finished/$count seeds, $positions positions, $rate positions/s, $end" >&2
}
progress_pid=
stop_progress() {
  [[ $progress_pid ]] || return 0
  kill "$progress_pid" 2>/dev/null || true
  wait "$progress_pid" 2>/dev/null || true
  progress_pid=
}
if ((progress_every > 0)); then
  (
    # Killed while it waits: its sleep goes with it.
    nap=
    trap 'kill "$nap" 2>/dev/null; exit 0' TERM
    while :; do
      sleep "$progress_every" &
      nap=$!
      wait "$nap"
      progress_line left
    done
  ) >/dev/null &
  progress_pid=$!
  # Also when the seeds fail or the run is interrupted.
  trap stop_progress EXIT
fi

extra=()
[[ $tables ]] && extra=("tables=$tables")
[[ $chess960 ]] && extra+=("chess960=$chess960" "chess960_share=$share")
status=0
seq "$first" "$last" | while read -r seed; do
  [[ -f $outdir/seed-$seed.bin ]] || echo "$seed"
done | xargs -r -P "$jobs" -I{} sh -c \
  'e=$1 g=$2 n=$3 o=$4 d=$5 v=$6; shift 6; "$e" datagen "$g" "$n" {} "$o" "$d/seed-{}.bin" "$v" "$@" >/dev/null 2>"$d/seed-{}.log" || { echo "seed {} failed, see $d/seed-{}.log" >&2; exit 255; }' \
  sh "$engine" "$games" "$nodes" "$openings" "$outdir" "$evaluation" "${extra[@]}" || status=$?
if [[ $progress_pid ]]; then
  stop_progress
  progress_line "$( ((status == 0)) && echo "done in" || echo "stopped after")"
fi
((status == 0)) || exit "$status"

joined=$outdir/data-$first-$last.bin
: >"$joined.part"
for seed in $(seq "$first" "$last"); do
  cat "$outdir/seed-$seed.bin" >>"$joined.part"
done
mv "$joined.part" "$joined"
positions=$(($(stat -c %s "$joined") / 32))
echo "$joined: $positions positions"

# ---------------------------------------------------------------- the manifest line
plies=$(sed -n 's/.* random plies \([0-9]*\) .*/\1/p' "$outdir/seed-$first.log" | head -1)
plies=${plies:-?}  # a log from before the recipe line
set_name="$(basename "$outdir")/data-$first-$last.bin"
header=$'set\tfirst_seed\tlast_seed\tgames_per_seed\tnodes\trandom_plies\tevaluation\tnetwork_sha256\ttables\ttables_sha256\topenings\topenings_sha256\tcommit\tpositions\tsha256\tchess960\tchess960_sha256\tchess960_share'
recipe_fields=$(printf '%s\t' "$set_name" "$first" "$last" "$games" "$nodes" "$plies" "$(basename "$evaluation")" \
  "$network" "$(basename "${tables:--}")" "$tables_hash" "$(basename "$openings")" "$(sha "$openings")")
recipe_fields=${recipe_fields%$'\t'}
line=$(printf '%s\t%s\t%s\t%s\t%s\t%s\t%s' "$recipe_fields" "$commit" "$positions" "$(sha "$joined")" \
  "$(basename "${chess960:--}")" "$chess960_hash" "${share:--}")

# A manifest begun before the Chess960 columns gets them in its header; its
# old lines read as sets without a share.
if [[ -s $manifest && $(head -1 "$manifest") == "${header%%$'\t'chess960*}" ]]; then
  sed -i "1s/.*/$header/" "$manifest"
fi

[[ -s $manifest ]] || echo "$header" >"$manifest"
listed=$(awk -F'\t' -v s="$set_name" '$1 == s' "$manifest")
if [[ -z $listed ]]; then
  echo "$line" >>"$manifest"
  echo "added to $manifest"
else
  # Everything but the commit must agree: a set made again is the same bytes.
  # Lines without the Chess960 columns have no share.
  strip() { awk -F'\t' -v OFS='\t' '{ for (i = NF + 1; i <= 18; ++i) $i = "-"; NF = 18; print }' | cut -f1-12,14-; }
  if [[ $(strip <<<"$listed") == $(strip <<<"$line") ]]; then
    echo "matches $manifest"
  else
    echo "datagen.sh: $set_name differs from its line in $manifest:" >&2
    echo "  listed: $listed" >&2
    echo "  made:   $line" >&2
    exit 1
  fi
fi
