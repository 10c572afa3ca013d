#!/usr/bin/env python3
"""How many long tablebase wins the engine converts within the fifty-move rule.

Each position is played out by the engine against itself, 1 thread, with
"go movetime N" per move and the whole game sent as "position fen F moves
...", once with SyzygyPath set to the tables given and once without. A game
is converted when the winning side mates, or makes a capture or pawn move
after which the tables still call the position won, before the fifty-move
counter reaches 100. A second engine with the tables judges each position.

Usage: tools/tablebases/tb_conversions.py ENGINE TABLES [--movetime 50]
"""
import argparse
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib"))
from uci_info import info_fields, offers_option  # noqa: E402  (tools/lib)

# Long wins with 3 and 4 pieces; the tables' plies to mate or to the
# winning capture at the start.
WINS = [
    "8/8/8/8/8/2k5/8/KBN5 w - - 0 1",         # 58
    "5K2/8/6k1/6B1/8/8/8/1N6 w - - 0 1",      # 60
    "3B4/8/8/8/3k4/7N/8/K7 w - - 0 1",        # 60
    "8/6N1/8/8/2k5/8/1B6/K7 w - - 0 1",       # 60
    "7k/8/8/8/8/8/8/KB1N4 w - - 0 1",         # 56
    "8/Q7/8/3r4/4k3/8/8/7K w - - 0 1",        # 55
    "8/7K/8/4k3/2Qr4/8/8/8 w - - 0 1",        # 55
    "8/4k3/3r4/8/8/K7/8/5Q2 w - - 0 1",       # 49
    "3R4/8/k7/8/8/K7/8/4n3 w - - 0 1",        # 50
    "R3K1k1/8/8/1n6/8/8/8/8 w - - 0 1",       # 52
    "8/8/8/8/1Bk5/8/8/K2B4 w - - 0 1",        # 36
]


class Engine:
    def __init__(self, path, tables):
        self.proc = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
        self.send("setoption name Threads value 1")
        if tables:
            self.send("setoption name SyzygyPath value " + tables)
        self.send("isready")
        self.until("readyok")

    def send(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def until(self, prefix):
        lines = []
        for line in self.proc.stdout:
            lines.append(line.rstrip("\n"))
            if line.startswith(prefix):
                return lines
        raise RuntimeError("the engine ended before " + prefix)

    def quit(self):
        self.send("quit")
        self.proc.wait(timeout=30)


def judge(arbiter, position):
    """The position's FEN after the moves, and the score of a depth-1 search
    with the tables for the side to move ("mate 0" when it is mated)."""
    arbiter.send(position)
    arbiter.send("d")
    fen = next(l for l in arbiter.until("Fen is:") if l.startswith("Fen is:"))[len("Fen is: "):]
    arbiter.send("go depth 1")
    score = ""
    for line in arbiter.until("bestmove"):
        if line.startswith("info depth"):
            score = info_fields(line).get("score", score)
    return fen, score


def lost(score):
    kind, value = score.split()
    return int(value) <= -14999 if kind == "cp" else int(value) <= 0


def won(score):
    kind, value = score.split()
    return int(value) >= 14999 if kind == "cp" else int(value) > 0


def play(engine_path, tables, judge_tables, fen, movetime):
    """Converted or not, and the plies played."""
    engine = Engine(engine_path, tables)
    arbiter = Engine(engine_path, judge_tables)
    winner = fen.split()[1]
    moves = []
    result = False
    while True:
        position = "position fen " + fen + (" moves " + " ".join(moves) if moves else "")
        engine.send(position)
        engine.send("go movetime %d" % movetime)
        move = engine.until("bestmove")[-1].split()[1]
        moves.append(move)
        now, score = judge(arbiter, "position fen " + fen + " moves " + " ".join(moves))
        side, counter = now.split()[1], int(now.split()[4])
        if score == "mate 0":
            result = side != winner
            break
        if counter == 0:  # a capture or pawn move: still won?
            still_won = lost(score) if side != winner else won(score)
            if side != winner and still_won:
                result = True
                break
            if not still_won:
                break
        if counter >= 100 or len(moves) > 400:
            break
    engine.quit()
    arbiter.quit()
    return result, len(moves)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("engine")
    parser.add_argument("tables")
    parser.add_argument("--movetime", type=int, default=50)
    args = parser.parse_args()
    if not offers_option(args.engine, "SyzygyPath"):
        sys.exit(f"{args.engine} offers no SyzygyPath option: it was built without tablebase code")
    totals = {}
    for label, tables in (("without tables", None), ("with tables", args.tables)):
        converted = 0
        for fen in WINS:
            ok, plies = play(args.engine, tables, args.tables, fen, args.movetime)
            converted += ok
            print("%-15s %-40s %s in %d plies" % (label, fen, "converted" if ok else "NOT converted", plies),
                  flush=True)
        totals[label] = converted
    for label, n in totals.items():
        print("%s: %d of %d converted within the fifty-move rule" % (label, n, len(WINS)))


if __name__ == "__main__":
    main()
