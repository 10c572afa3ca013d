#!/usr/bin/env bash
# The engine with "Parallel Search" set to "Shared Table" before the first
# command it reads, for match managers that cannot set that value: fastchess
# splits a combo's values at blanks and refuses "Shared Table". Give it to
# them as the engine command, e.g.
#   ../shared/tools/selfplay tools/shared_table_engine.sh 200 1+0.01 8 1 64
# The engine is $BRUNVOLT_ENGINE, or else the release build beside this folder.
here=$(cd "$(dirname "$0")" && pwd)
engine=${BRUNVOLT_ENGINE:-$here/../build/release/brunvolt}
exec "$engine" < <(echo "setoption name Parallel Search value Shared Table"; exec cat)
