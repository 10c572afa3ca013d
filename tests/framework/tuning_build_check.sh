#!/usr/bin/env bash
# Builds only the engine with -DBRUNVOLT_TUNING=ON and checks that it lists
# every field of the network's search record (src/search/search_constants.cpp)
# as a spin option with its range, that setting one changes the network's
# search and not the classical one, and that a value outside the range is
# ignored.
#
# Usage: tests/framework/tuning_build_check.sh <source dir> <build dir>
set -euo pipefail

src=$(realpath -e -- "${1:?usage: tuning_build_check.sh <source dir> <build dir>}")
build=${2:?usage: tuning_build_check.sh <source dir> <build dir>}

cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBRUNVOLT_TUNING=ON -DBRUNVOLT_TESTS=OFF >/dev/null
cmake --build "$build" --target brunvolt -j"$(nproc)" >/dev/null
engine=$(realpath -e -- "$build/brunvolt")

fail() {
  echo "tuning build: $*" >&2
  exit 1
}

# The record's fields as the source names them: {"Name", &SearchConstants::member, min, max}.
mapfile -t fields < <(sed -n 's/^ *{"\([A-Za-z]*\)", &SearchConstants::[a-z_]*, \(-\?[0-9]*\), \(-\?[0-9]*\)},.*/\1 \2 \3/p' \
  "$src/src/search/search_constants.cpp")
((${#fields[@]} >= 10)) || fail "found only ${#fields[@]} fields in search_constants.cpp"

listing=$(printf 'uci\nquit\n' | "$engine")
for f in "${fields[@]}"; do
  read -r name lo hi <<<"$f"
  line=$(grep -x "option name $name type spin default -\?[0-9]* min $lo max $hi" <<<"$listing") ||
    fail "no spin option $name with min $lo max $hi"
  default=$(sed 's/.* default \(-\?[0-9]*\) .*/\1/' <<<"$line")
  ((lo <= default && default <= hi)) || fail "$name's default $default is outside $lo..$hi"
done
# Nothing listed after the release options but the record.
extra=$(sed -n '/^option name UCI_ShowWDL /,$p' <<<"$listing" | grep -c '^option name ' || true)
((extra == ${#fields[@]} + 1)) || fail "$((extra - 1)) options after UCI_ShowWDL, the record has ${#fields[@]}"

# The node count of a fixed search (one thread) after the given commands.
nodes_after() {
  local last="" line
  coproc ENGINE { "$engine"; }
  {
    printf '%s\n' uci "setoption name Threads value 1" "$@" isready "position startpos moves e2e4 c7c5 g1f3" "go depth 11"
  } >&"${ENGINE[1]}"
  while read -r -u "${ENGINE[0]}" line; do
    [[ $line == info*" nodes "* ]] && last=$line
    [[ $line == bestmove* ]] && break
  done
  echo quit >&"${ENGINE[1]}"
  wait "$ENGINE_PID" || true
  sed 's/.* nodes \([0-9]*\) .*/\1/' <<<"$last"
}

neural="setoption name Use Neural Evaluation value true"
network=$(nodes_after "$neural")
changed=$(nodes_after "$neural" "setoption name LmrNonPvBase value 70")
outside=$(nodes_after "$neural" "setoption name LmrNonPvBase value 1000")
classical=$(nodes_after)
classical_changed=$(nodes_after "setoption name LmrNonPvBase value 70")
echo "tuning build nodes: network $network, LmrNonPvBase 70 $changed, 1000 (ignored) $outside;" \
  "classical $classical, with LmrNonPvBase 70 $classical_changed"
[[ -n $network && -n $classical ]] || fail "a search gave no node count"
[[ $changed != "$network" ]] || fail "setting LmrNonPvBase did not change the network's search"
[[ $outside == "$network" ]] || fail "a value outside LmrNonPvBase's range was not ignored"
[[ $classical_changed == "$classical" ]] || fail "LmrNonPvBase changed the classical search"
echo "tuning build: ${#fields[@]} search constants listed and applied"
