#!/usr/bin/env bash
# Runs every fuzz target for a while from its seed corpus; fails on the first
# crash, leak, sanitizer report or broken check (libFuzzer exits non-zero).
# Usage: fuzz/run_fuzzers.sh SECONDS [TARGET...]   (built by the "fuzz" preset)
# New inputs go to build/fuzz/corpus/<target>, so the seeds in the repository
# stay as they are; findings are written to build/fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:?usage: fuzz/run_fuzzers.sh SECONDS [TARGET...]}
shift
targets=("$@")
((${#targets[@]} > 0)) || targets=(fen bench_fens book network syzygy_path uci)

declare -A dictionary=([fen]=fen.dict [bench_fens]=fen.dict [uci]=uci.dict [syzygy_path]=syzygy.dict)
mkdir -p build/fuzz/findings
for t in "${targets[@]}"; do
  # Built only with the tablebase library.
  if [[ $t == syzygy_path && ! -x build/fuzz/fuzz/syzygy_path_fuzz ]]; then
    echo "== $t: not built (no tablebase library), skipped"
    continue
  fi
  work=build/fuzz/corpus/$t
  mkdir -p "$work"
  args=(-max_total_time="$seconds" -print_final_stats=1 -close_fd_mask=1 -detect_leaks=1
        -artifact_prefix=build/fuzz/findings/$t- -rss_limit_mb=4096 -timeout=30)
  [[ -n ${dictionary[$t]:-} ]] && args+=(-dict=fuzz/${dictionary[$t]})
  # The UCI target's inputs are command sequences, each "go" a search: 1 kB
  # (some forty lines) keeps a sequence long enough to reach every command
  # after every other, and the plain power schedule leaves out the entropic
  # one's bookkeeping, which the profile showed as a quarter of the time.
  [[ $t == uci ]] && args+=(-max_len=1024 -entropic=0)
  # Long folder names are part of the point.
  [[ $t == syzygy_path ]] && args+=(-max_len=4096)
  echo "== fuzzing $t for ${seconds}s"
  log=build/fuzz/findings/$t.log
  status=0
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "build/fuzz/fuzz/${t}_fuzz" "${args[@]}" "$work" "fuzz/corpus/$t" >"$log" 2>&1 || status=$?
  # The report of a failure sits above the statistics; keep both readable.
  if ((status != 0)); then grep -v '^#[0-9]' "$log" | tail -n 60; else grep -E '^(Done|stat::)' "$log"; fi
  if ((status != 0)); then
    echo "fuzz target $t failed (exit $status); input in build/fuzz/findings/"
    exit "$status"
  fi
done
