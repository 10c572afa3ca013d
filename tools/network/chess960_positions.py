#!/usr/bin/env python3
"""Writes the 960 Chess960 start positions, one FEN a line, numbered 0..959
in the usual numbering (518 is the standard start), with castling rights as
rook files ("HAha"), the form the engine reads and writes in Chess960 mode.

    tools/network/chess960_positions.py [OUT]   (default: standard output)

The numbering: n % 4 places the light-squared bishop on b, d, f or h;
n / 4 % 4 the dark-squared one on a, c, e or g; n / 16 % 6 the queen on
the first..sixth empty square; n / 96 (0..9) the two knights on the five
squares left, in the order below; rook, king, rook take the last three.
"""
import sys
from itertools import combinations

KNIGHTS = list(combinations(range(5), 2))  # (0,1), (0,2), ... (3,4): the numbering's order


def back_rank(n):
    rank = [None] * 8
    rank[2 * (n % 4) + 1] = "B"
    n //= 4
    rank[2 * (n % 4)] = "B"
    n //= 4
    empty = [i for i in range(8) if rank[i] is None]
    rank[empty[n % 6]] = "Q"
    n //= 6
    empty = [i for i in range(8) if rank[i] is None]
    for k in KNIGHTS[n]:
        rank[empty[k]] = "N"
    for square, piece in zip([i for i in range(8) if rank[i] is None], "RKR"):
        rank[square] = piece
    return "".join(rank)


def fen(n):
    rank = back_rank(n)
    rooks = [i for i, p in enumerate(rank) if p == "R"]
    files = "abcdefgh"
    # King's side first, as the engine writes them.
    rights = files[rooks[1]].upper() + files[rooks[0]].upper() + files[rooks[1]] + files[rooks[0]]
    return f"{rank.lower()}/pppppppp/8/8/8/8/PPPPPPPP/{rank} w {rights} - 0 1"


def main():
    text = "".join(fen(n) + "\n" for n in range(960))
    if len(sys.argv) > 1:
        with open(sys.argv[1], "w") as out:
            out.write(text)
    else:
        sys.stdout.write(text)


if __name__ == "__main__":
    main()
