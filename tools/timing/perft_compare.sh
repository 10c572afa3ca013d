#!/usr/bin/env bash
# Alternate runs of the engine's perft and the reference perft on the six
# standard positions; prints depth, median engine ms, median reference ms,
# their ratio (above 1: the engine is faster) and the position.
# Usage: tools/timing/perft_compare.sh ENGINE REFERENCE [RUNS = 5]
# REFERENCE is called as `REFERENCE FEN DEPTH` and prints "Time (ms) N", as
# the engine's perft does.
if (($# < 2)); then
  echo "Usage: $0 ENGINE REFERENCE [RUNS = 5]" >&2
  exit 2
fi
eng=$1; ref=$2; runs=${3:-5}
while IFS='|' read -r fen depth; do
  e=(); r=()
  for i in $(seq "$runs"); do
    e+=($(printf 'position fen %s\nperft %s\nquit\n' "$fen" "$depth" | "$eng" | awk '/^Time \(ms\)/{print $3}'))
    r+=($("$ref" "$fen" "$depth" | awk '/^Time \(ms\)/{print $3}'))
  done
  em=$(printf '%s\n' "${e[@]}" | sort -n | sed -n "$(( (runs+1)/2 ))p")
  rm=$(printf '%s\n' "${r[@]}" | sort -n | sed -n "$(( (runs+1)/2 ))p")
  echo "$depth $em $rm $(awk -v a="$rm" -v b="$em" 'BEGIN { printf "%.3f", a / b }') $fen"
done <<'LIST'
rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1|6
r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1|5
8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1|7
r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1|6
rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8|5
r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10|5
LIST
