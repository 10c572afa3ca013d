#!/usr/bin/python3
"""Figures for choosing the data generator's nodes per move and random plies.

  tools/network/label_quality.py sets DIR [DIR ...]
      per folder of datagen seed files (seed-N.bin with its seed-N.log):
      positions, positions a game and per core-second, the games' results,
      the share of repeated positions, and how well the recorded scores
      predict the results (log-loss of sigmoid(score / K), K fitted on half
      the games, measured on the other half).
  tools/network/label_quality.py labels PROBE N SHARDS NODES,NODES,... DATA [DATA ...]
      N random positions of the DATA files searched again by PROBE
      (build/release/brunvolt_label_probe) from an empty table at each node
      count, SHARDS processes at once: each count's log-loss against the
      game results of the same positions, and its distance from the last.

Runs under /usr/bin/python3 (NumPy).
"""
import glob
import os
import re
import subprocess
import sys
import threading

import numpy as np

RECORD = np.dtype([("occ", "<u8"), ("pc", "u1", 16), ("score", "<i2"), ("stm", "u1"), ("res", "u1"),
                   ("ply", "<u2"), ("mv", "<u2")])
PIECES = "PNBRQKpnbrqk"


def stm_result(r):
    white = r["res"].astype(float) / 2
    return np.where(r["stm"] == 0, white, 1 - white)


def fitted_log_loss(score, y, fit=None):
    """Log-loss of sigmoid(score / K) against y, K fitted on `fit` (a mask; default all)."""
    fit = np.ones(len(y), bool) if fit is None else fit
    def loss(k, m):
        p = np.clip(1 / (1 + np.exp(-score[m] / k)), 1e-6, 1 - 1e-6)
        return -np.mean(y[m] * np.log(p) + (1 - y[m]) * np.log(1 - p))
    k = min(range(100, 1200, 10), key=lambda k: loss(k, fit))
    return loss(k, ~fit if fit.sum() < len(y) else fit), k


def sets(folders):
    for folder in folders:
        files = sorted(glob.glob(os.path.join(folder, "seed-*.bin")))
        recs = [np.fromfile(f, dtype=RECORD) for f in files]
        seconds = sum(int(re.findall(r"seconds (\d+)", open(f[:-4] + ".log").read())[-1]) for f in files)
        game_ids, firsts, results, g, offset = [], [], [], 0, 0
        for r in recs:
            # A game's records have rising plies; a new game starts lower.
            starts = np.r_[0, np.nonzero(np.diff(r["ply"].astype(int)) <= 0)[0] + 1]
            for a, b in zip(starts, np.r_[starts[1:], len(r)]):
                game_ids.append(np.full(b - a, g))
                firsts.append(a + offset)
                results.append(r["res"][a])
                g += 1
            offset += len(r)
        r = np.concatenate(recs)
        n = len(r)
        boards = np.frombuffer(r.tobytes(), dtype="u1").reshape(n, 32)[:, :27]
        repeated = 1 - len(np.unique(boards, axis=0)) / n
        game_ids, results = np.concatenate(game_ids), np.array(results)
        score = np.clip(r["score"].astype(float), -3000, 3000)
        loss, k = fitted_log_loss(score, stm_result(r), game_ids % 2 == 0)
        # A seed's log counts whole seconds: a tiny set can take none.
        rate = f"{n / seconds:.0f}" if seconds else "?"
        print(f"{folder}: {g} games, {n} positions, {n / g:.1f} a game, {rate} a core-second; "
              f"results W/D/L {np.mean(results == 2):.3f}/{np.mean(results == 1):.3f}/{np.mean(results == 0):.3f}; "
              f"repeated positions {repeated:.4f}; mean |score| {np.abs(score).mean():.0f}; "
              f"log-loss {loss:.4f} (K {k})")


def fen(x):
    board, occ, k = [""] * 64, int(x["occ"]), 0
    for sq in range(64):
        if occ >> sq & 1:
            board[sq] = PIECES[(x["pc"][k // 2] >> (4 * (k % 2))) & 15]
            k += 1
    rows = []
    for rank in range(7, -1, -1):
        row, empty = "", 0
        for f in range(8):
            p = board[rank * 8 + f]
            if p:
                row, empty = row + (str(empty) if empty else "") + p, 0
            else:
                empty += 1
        rows.append(row + (str(empty) if empty else ""))
    return "/".join(rows) + (" w" if x["stm"] == 0 else " b") + " - - 0 1"


def labels(probe, count, shards, nodes, data):
    r = np.concatenate([np.fromfile(f, dtype=RECORD) for f in data])
    idx = np.random.default_rng(1).choice(len(r), count, replace=False)
    out = [None] * shards
    def work(s):
        p = subprocess.Popen([probe] + nodes, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, text=True)
        out[s] = p.communicate("".join(fen(r[j]) + "\n" for j in idx[s::shards]))[1].split("\n")
    threads = [threading.Thread(target=work, args=(s,)) for s in range(shards)]
    [t.start() for t in threads]
    [t.join() for t in threads]
    scores = np.zeros((count, len(nodes)))
    for s in range(shards):
        lines = [l for l in out[s] if l.strip()]
        for k in range(len(idx[s::shards])):
            scores[s + k * shards] = [max(-3000, min(3000, int(v))) for v in lines[k].split()]
    y = stm_result(r[idx])
    for k, n in enumerate(nodes):
        loss, kk = fitted_log_loss(scores[:, k], y)
        gap = np.mean(np.abs(np.tanh(scores[:, k] / 400) - np.tanh(scores[:, -1] / 400)))
        print(f"nodes {n}: log-loss against the result {loss:.4f} (K {kk}); "
              f"mean |tanh(s/400) - tanh(s{nodes[-1]}/400)| {gap:.4f}")
    loss, kk = fitted_log_loss(np.clip(r["score"][idx].astype(float), -3000, 3000), y)
    print(f"as recorded in the games: log-loss {loss:.4f} (K {kk})")


if __name__ == "__main__":
    if len(sys.argv) >= 3 and sys.argv[1] == "sets":
        sets(sys.argv[2:])
    elif len(sys.argv) >= 7 and sys.argv[1] == "labels":
        labels(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5].split(","), sys.argv[6:])
    else:
        print(__doc__)
        sys.exit(2)
