#!/usr/bin/env python3
"""The parallel-search figures, in resumable chunks of 50 games.

Figures (one game at a time, 64 MB each, no book, openings from --openings,
default tests/data/openings/openings-8ply.epd, taken in order, a new stretch
per chunk):
  head-to-head   8 threads SharedTable against 8 threads SplitPoints, 10+0.1
  split-8v1      8 threads SplitPoints against 1 thread, 5+0.05
  shared-8v1     8 threads SharedTable against 1 thread, 5+0.05
  speed-up       8 threads of MODE (--mode, default SharedTable) at 5+0.05
                 against 1 thread at 25+0.25 (5 x the time)
  ethereal-8v1   Debian's Ethereal (/usr/games/ethereal-chess), 8 threads
                 against its own 1 thread, 5+0.05: the yardstick of split-8v1
                 and shared-8v1, measured the same way
  shared-4-ethereal  4 threads SharedTable against Ethereal at 4 threads, 10+0.1
  versus-8       8 threads SharedTable of --engine against 8 threads
                 SharedTable of --base, 5+0.05: a change to the parallel search
  time-to-depth  tools/matches/smp_time_to_depth.py at 1/2/4/8/15 threads, both modes

Each chunk's PGN is OUT/FIGURE/chunk-NN.pgn, complete once chunk-NN.done
exists; a run skips complete chunks and plays an unfinished one again, so an
interrupted run goes on where it stopped. "summary" adds the chunks up:
wins, losses and draws of the first engine, its score and the Elo
difference with a 95 % error bar.

With --network (builtin or a network file) every Brunvolt side plays with
"Use Neural Evaluation" on, and with the file as "Neural Evaluation File".
OUT/FIGURE/recipe.json keeps the engines' and the network's SHA-256, the
openings' and the games per chunk; going on with others is refused.

Usage: tools/matches/smp_match_figures.py run FIGURE CHUNKS --out DIR --fastchess PATH
         [--engine PATH] [--base PATH] [--network builtin|FILE] [--mode SharedTable]
         [--openings FILE] [--games-per-chunk 50] [--ethereal PATH]
       tools/matches/smp_match_figures.py summary --out DIR [FIGURE ...]
Run it with the machine to itself: 8 threads each, and nothing else running.
"""

import argparse
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib"))
import match_chunks  # noqa: E402  (tools/lib)
from network_matches import ethereal_side, sha256  # noqa: E402  (beside this script)

HERE = os.path.dirname(os.path.abspath(__file__))
GAMES_PER_CHUNK = 50

FIGURES = {
    # name: (first engine (threads, mode, tc), second engine (threads, mode, tc))
    "head-to-head": ((8, "SharedTable", "10+0.1"), (8, "SplitPoints", "10+0.1")),
    "split-8v1": ((8, "SplitPoints", "5+0.05"), (1, "SplitPoints", "5+0.05")),
    "shared-8v1": ((8, "SharedTable", "5+0.05"), (1, "SplitPoints", "5+0.05")),
    "speed-up": ((8, None, "5+0.05"), (1, "SplitPoints", "25+0.25")),
    "ethereal-8v1": ((8, "Ethereal", "5+0.05"), (1, "Ethereal", "5+0.05")),
    "shared-4-ethereal": ((4, "SharedTable", "10+0.1"), (4, "Ethereal", "10+0.1")),
    "versus-8": ((8, "SharedTable", "5+0.05"), (8, "SharedTable", "5+0.05")),
}


def engine_args(path, name, threads, mode, tc, ethereal=None, network=None):
    if mode == "Ethereal":
        return ethereal_side(ethereal, name, tc, threads)
    side = ["-engine", f"cmd={path}", f"name={name}", f"tc={tc}", f"option.Threads={threads}", "option.Hash=64",
            "option.OwnBook=false", f"option.Parallel Search={mode}"]
    if network:
        side.append("option.Use Neural Evaluation=true")
        if network != "builtin":
            side.append(f"option.Neural Evaluation File={network}")
    return side


def run_chunk(args, figure, index, folder):
    first, second = FIGURES[figure]
    a = (first[0], first[1] or args.mode, first[2])
    b = second
    engines = [engine_args(args.engine, f"A-{a[0]}t-{a[1]}", *a, ethereal=args.ethereal, network=args.network),
               engine_args(args.base, f"B-{b[0]}t-{b[1]}", *b, ethereal=args.ethereal, network=args.network)]
    match_chunks.play_chunk(args.fastchess, engines, folder, index, args.games_per_chunk, args.openings)


def check_recipe(args, folder):
    """Writes the figure's recipe, or refuses to go on with another."""
    recipe = {"engine": sha256(args.engine), "base": sha256(args.base), "mode": args.mode,
              "network": args.network if args.network in (None, "builtin") else sha256(args.network),
              "openings": sha256(args.openings), "games_per_chunk": args.games_per_chunk}
    match_chunks.keep_recipe(folder, recipe, "give another --out")


def run_time_to_depth(args, folder):
    log = os.path.join(folder, "time-to-depth.json")
    command = [sys.executable, os.path.join(HERE, "smp_time_to_depth.py"), "--threads", "1,2,4,8,15",
               "--log", log, f"{args.engine},Parallel Search=SplitPoints",
               f"{args.engine},Parallel Search=SharedTable"]
    print(" ".join(command), flush=True)
    with open(os.path.join(folder, "time-to-depth.txt"), "w") as out:
        subprocess.check_call(command, stdout=out)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("command", choices=["run", "summary"])
    parser.add_argument("rest", nargs="*")
    parser.add_argument("--out", required=True, help="folder of the figures (outside the work tree)")
    parser.add_argument("--games-per-chunk", type=int, default=GAMES_PER_CHUNK, help="even; 50 for the figures")
    parser.add_argument("--engine", default=os.path.join(HERE, "..", "..", "build", "release", "brunvolt"))
    parser.add_argument("--base", help="the second Brunvolt side's binary (default: --engine)")
    parser.add_argument("--network", help="builtin or a network file: every Brunvolt side plays with it")
    parser.add_argument("--mode", default="SharedTable", choices=["SharedTable", "SplitPoints"])
    parser.add_argument("--fastchess", help="the fastchess match manager (https://github.com/Disservin/fastchess)")
    parser.add_argument("--ethereal", default="/usr/games/ethereal-chess")
    parser.add_argument("--openings",
                        default=os.path.join(HERE, "..", "..", "tests", "data", "openings", "openings-8ply.epd"))
    args = parser.parse_args()
    args.engine = os.path.abspath(args.engine)
    args.base = os.path.abspath(args.base) if args.base else args.engine
    if args.network and args.network != "builtin":
        args.network = os.path.abspath(args.network)
    args.out = os.path.abspath(args.out)
    args.openings = os.path.abspath(args.openings)

    if args.command == "summary":
        for figure in args.rest or list(FIGURES):
            folder = os.path.join(args.out, figure)
            if os.path.isdir(folder):
                print(f"{figure}: {match_chunks.folder_summary(folder)}")
        return

    if len(args.rest) != 2 or (args.rest[0] not in FIGURES and args.rest[0] != "time-to-depth"):
        sys.exit(f"run FIGURE CHUNKS, FIGURE one of {', '.join(FIGURES)}, time-to-depth")
    figure, chunks = args.rest[0], int(args.rest[1])
    if figure != "time-to-depth" and not (args.fastchess and os.path.isfile(args.fastchess)):
        sys.exit("--fastchess PATH: the fastchess match manager (https://github.com/Disservin/fastchess)")
    folder = os.path.join(args.out, figure)
    os.makedirs(folder, exist_ok=True)
    if figure == "time-to-depth":
        run_time_to_depth(args, folder)
        return
    args.fastchess = os.path.abspath(args.fastchess)
    check_recipe(args, folder)
    match_chunks.play_missing_chunks(folder, chunks, lambda index: run_chunk(args, figure, index, folder))


if __name__ == "__main__":
    main()
