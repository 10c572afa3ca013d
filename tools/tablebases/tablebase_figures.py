#!/usr/bin/env python3
"""What the Syzygy tables give the search: speed, nodes and time to the move.

Every search runs in a fresh engine with 1 thread and a 64 MB table, once
without and once with SyzygyPath set to the folder given.

1. "go depth N" on four 5-piece and four 6-piece endings: nodes, time,
   nodes/second and tbhits, each way, and the totals.
2. Five-piece positions whose best move is a capture into a 4-piece ending
   the tables score as won (check the position after it with
   /usr/games/fathom): the time of the first info line from which the best
   move stays that capture, in a search of --movetime ms.

Usage: tools/tablebases/tablebase_figures.py ENGINE TABLES [--depth 22] [--movetime 5000]
"""
import argparse
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib"))
from uci_info import info_fields, offers_option  # noqa: E402  (tools/lib)

ENDINGS = [
    "8/8/8/4k3/8/2r5/3PK3/3R4 w - - 0 1",      # rook and pawn against rook
    "8/5k2/8/3B4/4P3/4K3/8/6n1 w - - 0 1",     # bishop and pawn against knight
    "8/8/4k3/4p3/3r4/8/8/K6Q w - - 0 1",       # queen against rook and pawn
    "4k3/8/8/2n5/8/3P4/1B2K3/8 w - - 0 1",     # bishop and pawn against knight
    "8/5pk1/6p1/8/8/6P1/5PK1/8 w - - 0 1",     # pawns
    "8/8/4k3/3rp3/8/4PK2/3R4/8 w - - 0 1",     # rook and pawn each
    "8/2k5/3n4/2p5/4P3/3B4/4K3/8 w - - 0 1",   # bishop and pawn against knight and pawn
    "8/1p3k2/8/5r2/8/3R4/1P3K2/8 w - - 0 1",   # rook and pawn each
]

CAPTURES = [
    ("8/8/3k4/3p4/5K2/4b3/8/3R4 w - - 0 1", "f4e3"),
    ("8/4k3/8/8/1b6/3N4/8/B3K3 w - - 0 1", "d3b4"),
    ("3r4/3B4/8/K7/8/8/2k2P2/8 b - - 0 1", "d8d7"),
    ("6k1/8/8/2Rn4/8/P7/6K1/8 w - - 0 1", "c5d5"),
    ("8/8/2K5/8/8/4k3/pN1N4/8 b - - 0 1", "e3d2"),
    ("8/4k3/3r4/5Q2/5p2/K7/8/8 w - - 0 1", "f5f4"),
]


def search(engine, tables, fen, go_line):
    """The info lines with a pv, and the bestmove line, of one search."""
    proc = subprocess.Popen([engine], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
    setup = ["setoption name Threads value 1", "setoption name Hash value 64"]
    if tables:
        setup.append("setoption name SyzygyPath value " + tables)
    proc.stdin.write("\n".join(setup + ["isready", "position fen " + fen, go_line]) + "\n")
    proc.stdin.flush()
    infos = []
    for line in proc.stdout:
        if line.startswith("info depth") and " pv " in line:
            infos.append(info_fields(line))
        if line.startswith("bestmove"):
            proc.stdin.write("quit\n")
            proc.stdin.flush()
            proc.wait(timeout=30)
            return infos, line.split()[1]
    raise RuntimeError("the engine ended without a bestmove: " + fen)


def settle_time(infos, move):
    """Time and depth of the first line from which the best move stays move."""
    settled = None
    for f in infos:
        if f["pv"][0] == move:
            if settled is None:
                settled = (int(f["time"]), int(f["depth"]))
        else:
            settled = None
    return settled


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("engine")
    parser.add_argument("tables")
    parser.add_argument("--depth", type=int, default=22)
    parser.add_argument("--movetime", type=int, default=5000)
    args = parser.parse_args()
    if not offers_option(args.engine, "SyzygyPath"):
        sys.exit(f"{args.engine} offers no SyzygyPath option: it was built without tablebase code")

    print(f"go depth {args.depth}: without the tables | with them")
    totals = {None: [0, 0], args.tables: [0, 0]}
    for fen in ENDINGS:
        cells = []
        for tables in (None, args.tables):
            infos, best = search(args.engine, tables, fen, f"go depth {args.depth}")
            last = infos[-1]
            nodes, ms = int(last["nodes"]), int(last["time"])
            totals[tables][0] += nodes
            totals[tables][1] += ms
            cells.append(f"{nodes:10d} nodes {ms:6d} ms {int(last['nps']):8d} nps "
                         f"tbhits {last.get('tbhits', '0'):>7s} {best}")
        print(f"{fen:40s} {cells[0]} | {cells[1]}", flush=True)
    for tables, label in ((None, "without"), (args.tables, "with")):
        nodes, ms = totals[tables]
        print(f"total {label}: {nodes} nodes, {ms} ms, {nodes * 1000 // max(ms, 1)} nps")

    print(f"\ntime to the capture (go movetime {args.movetime}): without the tables | with them")
    for fen, move in CAPTURES:
        cells = []
        for tables in (None, args.tables):
            infos, best = search(args.engine, tables, fen, f"go movetime {args.movetime}")
            settled = settle_time(infos, move)
            when = "never" if settled is None else f"{settled[0]} ms at depth {settled[1]}"
            cells.append(f"{when:22s} (bestmove {best}, {infos[-1]['score']})")
        print(f"{fen:38s} {move}: {cells[0]} | {cells[1]}", flush=True)


if __name__ == "__main__":
    main()
