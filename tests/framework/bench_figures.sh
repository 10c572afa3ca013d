#!/usr/bin/env bash
# Reads "<binary> bench" the way a distributed testing framework does: the
# last "Nodes searched" and "Nodes/second" lines of the report on standard
# error. Runs the bench RUNS times side by side (one search thread each, so
# they do not change each other's node counts), prints the figures of every
# run and fails when a figure is missing, when the node counts differ or
# when a run does not finish inside the framework's limit.
#
# Usage: tests/framework/bench_figures.sh <binary> [runs = 2]
set -euo pipefail

binary=${1:?usage: bench_figures.sh <binary> [runs]}
runs=${2:-2}
# The runs start in folders of their own, so a relative path must be resolved first.
if [[ $binary == */* ]]; then
  binary=$(realpath -e -- "$binary")
fi
limit_s=${BENCH_TIME_LIMIT_S:-60}  # the framework's limit; lower only to try this script

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

pids=()
for ((i = 1; i <= runs; i++)); do
  # Each run in its own folder: a book or log file left in the caller's
  # folder must not change the search.
  mkdir "$work/$i"
  (cd "$work/$i" && exec timeout -k 5 "$limit_s" "$binary" bench >out.txt 2>err.txt) &
  pids+=($!)
done

status=0
nodes_first=
for ((i = 1; i <= runs; i++)); do
  rc=0
  wait "${pids[i - 1]}" || rc=$?
  err="$work/$i/err.txt"
  if ((rc == 124 || rc == 137)); then
    echo "run $i: bench did not finish within $limit_s s" >&2
    status=1
    continue
  elif ((rc != 0)); then
    echo "run $i: bench exited with status $rc" >&2
    status=1
    continue
  fi
  nodes=$(grep -E '^Nodes searched *: *[0-9]+$' "$err" | tail -n 1 | grep -oE '[0-9]+$' || true)
  nps=$(grep -E '^Nodes/second *: *[0-9]+$' "$err" | tail -n 1 | grep -oE '[0-9]+$' || true)
  ms=$(grep -E '^Total time \(ms\) *: *[0-9]+$' "$err" | tail -n 1 | grep -oE '[0-9]+$' || true)
  if [[ -z $nodes || -z $nps ]]; then
    echo "run $i: no \"Nodes searched\" or \"Nodes/second\" line on standard error" >&2
    tail -n 5 "$err" >&2
    status=1
    continue
  fi
  echo "run $i: nodes $nodes nodes/second $nps time ${ms:-?} ms"
  if [[ -z $nodes_first ]]; then
    nodes_first=$nodes
  elif [[ $nodes != "$nodes_first" ]]; then
    echo "run $i: node count $nodes differs from run 1's $nodes_first" >&2
    status=1
  fi
done

if ((status == 0)); then
  echo "bench: $nodes_first nodes in each of $runs runs"
fi
exit $status
