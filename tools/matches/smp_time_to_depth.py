#!/usr/bin/env python3
"""Parallel search at fixed depth: time to depth and speed per thread.

Every search runs in a fresh engine process: Hash (256 MB by default),
Threads and OwnBook false are set, then a depth-1 search of a bare-kings
position, so that an engine which sizes its table and its threads' tables in
the first search does it outside the measured one (that position leaves a
handful of entries no measured position can use); then the position is
searched to the deepest depth asked for. One search gives the
time and nodes of every depth it completes, read from the last "info depth D"
line of each depth, so --depths 16,17,18 costs one search per position.

With two engines the searches alternate (A, B, then B, A) inside each round,
so both see the same machine. Each engine is PATH or PATH,Name=Value,...
(UCI options set after Threads and Hash, e.g. "./brunvolt,Min Split Depth=4").

Figures, per engine and depth, over the positions:
  speed-up  geometric mean of t(1)/t(N), with the per-position median time
            over the rounds; in brackets the lowest and highest speed-up of
            a single round
  nodes     geometric mean of nodes(N)/nodes(1): the extra work of N threads
  Mnps/thr  total nodes / total time / N, in millions
and with two engines, at each N, the geometric mean of tA(N)/tB(N) and the
ratio of their nodes/second.
Without 1 in --threads only the speed per thread and that ratio are given.

Usage: tools/matches/smp_time_to_depth.py [--depths 16,17,18] [--threads 1,2,4,8]
       [--rounds 3] [--hash 256] [--log FILE] ENGINE [ENGINE]
       tools/matches/smp_time_to_depth.py --summary FILE   (figures from a --log file)
"""

import argparse
import json
import math
import os
import statistics
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib"))
from uci_info import info_fields  # noqa: E402  (tools/lib)

# Opening and middlegame positions: the start, three eight-ply openings and
# four middlegames from games. At 1.8 M nodes/second one thread needs, as a
# geometric mean, 1.4 s for depth 16, 2.4 s for depth 17 and 3.7 s for
# depth 18 (the node counts of one thread are fixed, so this holds until the
# search changes).
POSITIONS = [
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqkbnr/pp2pp1p/2p3p1/3p4/3PPP2/2N5/PPP3PP/R1BQKBNR w KQkq - 0 5",
    "r1bqkb1r/pppn1ppp/3p1n2/4p3/2PP4/2N2N2/PP2PPPP/R1BQKB1R w KQkq - 0 5",
    "r1bqkbnr/1ppp1p1p/p1n3p1/1B2p3/4P3/2P2N2/PP1P1PPP/RNBQK2R w KQkq - 0 5",
    "4rrk1/pp1n3p/3q2pQ/2p1pb2/2PP4/2P3N1/P2B2PP/4RRK1 b - - 7 19",
    "4r1k1/r1q2ppp/ppp2n2/4P3/5Rb1/1N1BQ3/PPP3PP/R5K1 w - - 1 17",
    "r3r1k1/2p2ppp/p1p1bn2/8/1q2P3/2NPQN2/PPP3PP/R4RK1 b - - 2 15",
    "r1bq1r1k/1pp1n1pp/1p1p4/4p2Q/4Pp2/1BNP4/PPP2PPP/3R1RK1 w - - 2 14",
]

WARM_UP_FEN = "8/8/8/4k3/8/8/8/4K3 w - - 0 1"


def parse_engine(engine_arg):
    path, *pairs = engine_arg.split(",")
    options = []
    for pair in pairs:
        name, sep, value = pair.partition("=")
        if not sep or not name:
            sys.exit(f"bad engine option '{pair}' in '{engine_arg}' (want Name=Value)")
        options.append((name.strip(), value.strip()))
    return {"label": engine_arg, "path": path, "options": options}


def search(engine, fen, threads, depth, hash_mb, timeout):
    """One search in a fresh process: {depth: (ms, nodes)} of each completed depth."""
    proc = subprocess.Popen([engine["path"]], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
    watchdog = threading.Timer(timeout, proc.kill)
    watchdog.start()

    def send(text):
        proc.stdin.write(text + "\n")
        proc.stdin.flush()

    def until_bestmove():
        lines = []
        for line in proc.stdout:
            lines.append(line)
            if line.startswith("bestmove"):
                return lines
        raise RuntimeError(f"{engine['path']} ended or timed out before bestmove ({fen}, {threads} threads)")

    try:
        send("uci")
        send(f"setoption name Threads value {threads}")
        send(f"setoption name Hash value {hash_mb}")
        send("setoption name OwnBook value false")
        for name, value in engine["options"]:
            send(f"setoption name {name} value {value}")
        send(f"position fen {WARM_UP_FEN}")
        send("go depth 1")
        until_bestmove()
        send(f"position fen {fen}")
        send(f"go depth {depth}")
        reached = {}
        for line in until_bestmove():
            if not line.startswith("info") or " currmove " in line:
                continue
            f = info_fields(line)
            if "depth" in f and "time" in f and "nodes" in f:
                reached[int(f["depth"])] = (int(f["time"]), int(f["nodes"]))
        send("quit")
        proc.wait()
        return reached
    finally:
        watchdog.cancel()
        if proc.poll() is None:
            proc.kill()
            proc.wait()


def geomean(xs):
    return math.exp(sum(math.log(x) for x in xs) / len(xs))


def summarise(records, out=sys.stdout):
    """records: dicts with engine, depth, threads, position, round, ms, nodes."""
    engines = list(dict.fromkeys(r["engine"] for r in records))
    depths = sorted({r["depth"] for r in records})
    thread_counts = sorted({r["threads"] for r in records})
    positions = sorted({r["position"] for r in records})
    rounds = sorted({r["round"] for r in records})
    table = {(r["engine"], r["depth"], r["threads"], r["position"], r["round"]): r for r in records}

    def cell(e, d, n, p):
        return [table[(e, d, n, p, k)] for k in rounds if (e, d, n, p, k) in table]

    def median_ms(e, d, n, p):
        return statistics.median(max(r["ms"], 1) for r in cell(e, d, n, p))

    def complete(e, d, n):
        return all(cell(e, d, n, p) for p in positions)

    for d in depths:
        for e in engines:
            print(f"\ndepth {d}  {e}  ({len(positions)} positions, {len(rounds)} rounds)", file=out)
            print("threads  median t(1) s  speed-up [round min-max]  nodes(N)/nodes(1)  Mnps/thread", file=out)
            for n in thread_counts:
                if not complete(e, d, n):
                    continue
                rows = [r for p in positions for r in cell(e, d, n, p)]
                mnps = sum(r["nodes"] for r in rows) / max(sum(r["ms"] for r in rows), 1) / 1000 / n
                line = f"{n:7d}"
                if complete(e, d, 1):
                    t1 = statistics.median(median_ms(e, d, 1, p) for p in positions) / 1000
                    up = geomean([median_ms(e, d, 1, p) / median_ms(e, d, n, p) for p in positions])
                    per_round = []
                    for k in rounds:
                        keys = [(e, d, 1, p, k) for p in positions] + [(e, d, n, p, k) for p in positions]
                        if all(key in table for key in keys):
                            per_round.append(geomean([max(table[(e, d, 1, p, k)]["ms"], 1) /
                                                      max(table[(e, d, n, p, k)]["ms"], 1) for p in positions]))
                    spread = f"[{min(per_round):.2f}-{max(per_round):.2f}]" if per_round else ""
                    node_ratio = geomean([statistics.median(r["nodes"] for r in cell(e, d, n, p)) /
                                          statistics.median(r["nodes"] for r in cell(e, d, 1, p)) for p in positions])
                    line += f"  {t1:13.2f}  {up:8.2f} {spread:15s}  {node_ratio:17.2f}"
                else:
                    line += " " * 58
                line += f"  {mnps:11.3f}"
                print(line, file=out)
        if len(engines) == 2:
            a, b = engines
            print(f"\ndepth {d}  A = {a}\n          B = {b}", file=out)
            print("threads  time A / time B  speed B / speed A  (above 1: B is faster)", file=out)
            for n in thread_counts:
                if complete(a, d, n) and complete(b, d, n):
                    ratio = geomean([median_ms(a, d, n, p) / median_ms(b, d, n, p) for p in positions])
                    speed = [sum(r["nodes"] for p in positions for r in cell(e, d, n, p)) /
                             max(sum(r["ms"] for p in positions for r in cell(e, d, n, p)), 1) for e in (a, b)]
                    print(f"{n:7d}  {ratio:15.3f}  {speed[1] / speed[0]:17.3f}", file=out)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("engines", nargs="*", metavar="ENGINE")
    parser.add_argument("--depths", default="16,17,18")
    parser.add_argument("--threads", default="1,2,4,8")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--hash", type=int, default=256)
    parser.add_argument("--positions", default="all", help="comma-separated indices into the list, or all")
    parser.add_argument("--timeout", type=float, default=600, help="seconds allowed for one search")
    parser.add_argument("--log", help="append every search's result here, one JSON record a line")
    parser.add_argument("--summary", metavar="FILE", help="only print the figures of a --log file")
    args = parser.parse_args()

    if args.summary:
        with open(args.summary) as f:
            summarise([json.loads(line) for line in f if line.strip()])
        return
    if not 1 <= len(args.engines) <= 2:
        parser.error("give one engine, or two to compare")

    engines = [parse_engine(s) for s in args.engines]
    depths = [int(x) for x in args.depths.split(",")]
    thread_counts = [int(x) for x in args.threads.split(",")]
    indices = range(len(POSITIONS)) if args.positions == "all" else [int(x) for x in args.positions.split(",")]
    log = open(args.log, "a") if args.log else None

    records = []
    order = 0
    started = time.monotonic()
    for k in range(1, args.rounds + 1):
        for p in indices:
            for n in thread_counts:
                pair = engines if order % 2 == 0 else engines[::-1]
                order += 1
                for e in pair:
                    reached = search(e, POSITIONS[p], n, max(depths), args.hash, args.timeout)
                    for d in depths:
                        if d not in reached:
                            sys.exit(f"{e['label']}: no info line for depth {d} ({POSITIONS[p]}, {n} threads)")
                        ms, nodes = reached[d]
                        r = {"engine": e["label"], "depth": d, "threads": n, "position": p, "round": k,
                             "ms": ms, "nodes": nodes}
                        records.append(r)
                        if log:
                            log.write(json.dumps(r) + "\n")
                            log.flush()
                    ms, nodes = reached[max(depths)]
                    print(f"round {k} position {p} threads {n:2d} {ms:7d} ms {nodes:11d} nodes  {e['label']}  "
                          f"({time.monotonic() - started:.0f} s)", file=sys.stderr)
    summarise(records)


if __name__ == "__main__":
    main()
