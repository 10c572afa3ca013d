#!/usr/bin/python3
"""Trains the evaluation network from the data generator's records.

Debian's python3-torch and python3-numpy (CPU) are all it needs; it runs under
/usr/bin/python3 because the first python3 on the PATH may not see them.

    tools/train_nnue.py --out NET [--reference FILE] [options] DATA [DATA ...]

DATA are files of 32-byte records (datagen/training_data.h). The network:
768 inputs (colour relative to the perspective x kind x square, the square
mirrored vertically for Black's perspective), a 256-wide feature transformer
per perspective with shared weights, clipped ReLU, and 8 outputs, one of
which serves a position by its number of pieces ((pieces - 1) // 4), read
from the side to move's half first. The loss is the mean squared error between
sigmoid(output / K) and a blend of sigmoid(score / K) with the game's result.

The network file (little-endian) holds the header "BVNN", version 2, the
input, hidden and output counts, the transformer weights int16[768][256]
and biases int16[256] (scale 255), the output weights int16[8][512] (scale
1024) and biases int32[8] (scale 255 * 1024), and an FNV-1a hash of
everything before it. The
engine's value is the quantised output times EVAL_SCALE / (255 * 1024).

--reference writes fixed FENs with the float network's output in engine
units (side to move's view), one "value fen" line each, for the C++ test.
"""
import argparse
import os
import struct
import sys
import time

import numpy as np
import torch

INPUTS = 768
HIDDEN = 256
BUCKETS = 8
QA = 255
QB = 1024
EVAL_SCALE = 1000  # engine units of a float output of 1.0
# The engine refuses a file whose sums could leave their integer types (see
# in_engine_range); the limits keep training inside them: 32 rows of 1000
# and a bias of 700 stay below 32767, and 512 * 255 * 8192 far below 2^31.
W1_LIMIT = 1000 / QA
B1_LIMIT = 700 / QA
W2_LIMIT = 8.0

REFERENCE_FENS = [
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "4rrk1/pp1n3p/3q2pQ/2p1pb2/2PP4/2P3N1/P2B2PP/4RRK1 b - - 7 19",
    "r1bq1r1k/1pp1n1pp/1p1p4/4p2Q/4Pp2/1BNP4/PPP2PPP/3R1RK1 w - - 2 14",
    "8/8/4k3/8/2R5/8/4K3/8 w - - 0 1",
    "6k1/5ppp/8/8/8/8/5PPP/3q2K1 w - - 0 1",
    "2rqkb1r/ppp2p2/2npb1p1/1N1Nn2p/2P1PP2/8/PP2B1PP/R1BQK2R b KQ - 0 11",
    "3q2k1/pb3p1p/4pbp1/2r5/PpN2N2/1P2P2P/5PP1/Q2R2K1 b - - 4 26",
]

RECORD = np.dtype([("occupied", "<u8"), ("pieces", "u1", 16), ("score", "<i2"), ("stm", "u1"),
                   ("result", "u1"), ("ply", "<u2"), ("move", "<u2")])
PAD = INPUTS  # index of the all-zero embedding row that pads each position to 32 features


def features(rec):
    """(white-perspective, black-perspective) feature indices, int16 [n, 32], padded with PAD.

    Vectorised over the records: np.nonzero lists the occupied squares row
    by row in ascending order, which is the order of the record's nibbles."""
    n = len(rec)
    bits = ((rec["occupied"][:, None] >> np.arange(64, dtype=np.uint64)) & np.uint64(1)).astype(bool)
    counts = bits.sum(axis=1)
    if n and counts.max() > 32:
        raise ValueError(f"{int((counts > 32).sum())} damaged records (more than 32 pieces)")
    row, sq = np.nonzero(bits)
    k = np.arange(len(row)) - (np.cumsum(counts) - counts)[row]  # the piece's place in its record
    code = ((rec["pieces"][row, k // 2] >> (4 * (k % 2))) & 15).astype(np.int64)  # colour * 6 + kind - 1
    if (code >= 12).any():
        raise ValueError(f"damaged records (piece code above 11) among {n}")
    w = np.full((n, 32), PAD, dtype=np.int16)
    b = np.full((n, 32), PAD, dtype=np.int16)
    w[row, k] = code * 64 + sq
    b[row, k] = ((code + 6) % 12) * 64 + (sq ^ 56)
    return w, b


def game_ids(rec):
    """A game number for each record: a game's records have rising plies and
    one result, so a new game starts where the ply does not rise or the
    result changes."""
    if len(rec) == 0:
        return np.zeros(0, dtype=np.int64)
    ply, result = rec["ply"].astype(np.int64), rec["result"]
    new = np.ones(len(rec), dtype=bool)
    new[1:] = (ply[1:] <= ply[:-1]) | (result[1:] != result[:-1])
    return np.cumsum(new) - 1


def fen_features(fen):
    """Feature lists of a FEN, with the side to move (0 White, 1 Black)."""
    placement, side = fen.split()[:2]
    white, black = [], []
    rank, file = 7, 0
    for ch in placement:
        if ch == "/":
            rank, file = rank - 1, 0
        elif ch.isdigit():
            file += int(ch)
        else:
            colour = 0 if ch.isupper() else 1
            code = colour * 6 + "pnbrqk".index(ch.lower())
            sq = rank * 8 + file
            white.append(code * 64 + sq)
            black.append(((code + 6) % 12) * 64 + (sq ^ 56))
            file += 1
    pad = [PAD] * (32 - len(white))
    return white + pad, black + pad, 0 if side == "w" else 1


def rounded(x, scale):
    """x on the grid of 1/scale in the forward pass, unchanged for the gradient."""
    return x + (torch.round(x * scale) / scale - x).detach()


class Network(torch.nn.Module):
    def __init__(self, hidden=HIDDEN):
        super().__init__()
        self.ft = torch.nn.EmbeddingBag(INPUTS + 1, hidden, mode="sum", padding_idx=PAD)
        self.ft_bias = torch.nn.Parameter(torch.zeros(hidden))
        self.out = torch.nn.Linear(2 * hidden, BUCKETS)
        with torch.no_grad():
            self.ft.weight.normal_(0.0, 0.05)
            self.ft.weight[PAD].zero_()
            self.ft_bias.fill_(0.1)
            self.out.weight.normal_(0.0, 0.05)
            self.out.bias.zero_()

        # On: the forward pass sees the weights rounded as the file stores
        # them (the gradient passes straight through the rounding), so the
        # output is the engine's integer inference up to its final division.
        self.quantised = False

    def forward(self, white, black, stm):
        bucket = ((white != PAD).sum(dim=1) - 1) * BUCKETS // 32
        w1, b1, w2, b2 = self.ft.weight, self.ft_bias, self.out.weight, self.out.bias
        if self.quantised:
            w1, b1, w2, b2 = rounded(w1, QA), rounded(b1, QA), rounded(w2, QB), rounded(b2, QA * QB)
        aw = torch.nn.functional.embedding_bag(white, w1, mode="sum", padding_idx=PAD) + b1
        ab = torch.nn.functional.embedding_bag(black, w1, mode="sum", padding_idx=PAD) + b1
        s = stm.unsqueeze(1).bool()
        us = torch.where(s, ab, aw)
        them = torch.where(s, aw, ab)
        h = torch.clamp(torch.cat([us, them], dim=1), 0.0, 1.0)
        return torch.nn.functional.linear(h, w2, b2).gather(1, bucket.unsqueeze(1)).squeeze(1)  # engine units / EVAL_SCALE

    def clip(self):
        with torch.no_grad():
            self.ft.weight.clamp_(-W1_LIMIT, W1_LIMIT)
            self.ft_bias.clamp_(-B1_LIMIT, B1_LIMIT)
            self.out.weight.clamp_(-W2_LIMIT, W2_LIMIT)


def load(paths):
    parts = [np.fromfile(p, dtype=RECORD) for p in paths]
    return np.concatenate(parts) if parts else np.zeros(0, dtype=RECORD)


def mirror_files(w, b, rng):
    """Mirrors about half the positions left to right (file a <-> h): the
    features see no castling rights, so the mirror is as good a sample."""
    flip = rng.random(len(w)) < 0.5
    for f in (w, b):
        real = f != PAD
        f[flip[:, None] & real] ^= 7
    return w, b


def prepare(rec, chunk=1 << 20):
    """The records as training arrays, features worked out once (in chunks:
    the unpacking takes about 1 KB a record while it runs)."""
    n = len(rec)
    w = np.empty((n, 32), dtype=np.int16)
    b = np.empty((n, 32), dtype=np.int16)
    for i in range(0, n, chunk):
        w[i:i + chunk], b[i:i + chunk] = features(rec[i:i + chunk])
    stm = rec["stm"].astype(np.int64)
    white_result = rec["result"].astype(np.float32) / 2.0
    return {"w": w, "b": b, "stm": stm, "score": rec["score"].astype(np.float32),
            "result": np.where(stm == 0, white_result, 1.0 - white_result).astype(np.float32)}


def batch_of(data, idx, rng=None):
    w, b = data["w"][idx].astype(np.int64), data["b"][idx].astype(np.int64)
    if rng is not None:
        w, b = mirror_files(w, b, rng)
    return tuple(torch.from_numpy(x) for x in (w, b, data["stm"][idx], data["score"][idx], data["result"][idx]))


def loss_of(net, batch, k, lam):
    w, b, stm, score, result = batch
    y = net(w, b, stm)
    target = lam * torch.sigmoid(score / k) + (1.0 - lam) * result
    return torch.mean((torch.sigmoid(y * EVAL_SCALE / k) - target) ** 2)


def quantise(net):
    w1 = net.ft.weight.detach().numpy()[:INPUTS]
    b1 = net.ft_bias.detach().numpy()
    w2 = net.out.weight.detach().numpy()
    b2 = net.out.bias.detach().numpy()
    q = {
        "w1": np.round(w1 * QA).astype("<i2"),
        "b1": np.round(b1 * QA).astype("<i2"),
        "w2": np.round(w2 * QB).astype("<i2"),
        "b2": np.round(b2.astype(np.float64) * QA * QB).astype("<i4"),
    }
    return q


def in_engine_range(q):
    """The engine's load-time bounds: each accumulator value within int16 for
    any 32 pieces (bias plus the 32 largest rows of its column), each
    output's weighted sum of activations (0..255) plus bias within int32."""
    w1 = np.abs(q["w1"].astype(np.int64))
    top32 = np.sort(w1, axis=0)[-32:].sum(axis=0)
    acc_ok = bool((np.abs(q["b1"].astype(np.int64)) + top32 <= 32767).all())
    out = QA * np.abs(q["w2"].astype(np.int64)).sum(axis=1) + np.abs(q["b2"].astype(np.int64))
    return acc_ok and bool((out <= 2**31 - 1).all())


def fnv1a(data):
    # The engine's file hash; a byte loop over 400 kB takes a fraction of a second.
    h = 0x811C9DC5
    for byte in data:
        h = ((h ^ byte) * 0x01000193) & 0xFFFFFFFF
    return h


def write_network(path, q):
    if not in_engine_range(q):
        sys.exit("the quantised weights break the engine's integer bounds: no file written")
    body = b"BVNN" + struct.pack("<IIII", 2, INPUTS, q["w1"].shape[1], BUCKETS)
    body += q["w1"].tobytes() + q["b1"].tobytes() + q["w2"].tobytes() + q["b2"].tobytes()
    with open(path, "wb") as f:
        f.write(body + struct.pack("<I", fnv1a(body)))


def float_eval(net, fen):
    w, b, stm = fen_features(fen)
    with torch.no_grad():
        y = net(torch.tensor([w]), torch.tensor([b]), torch.tensor([stm]))
    return float(y[0]) * EVAL_SCALE


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("data", nargs="+")
    ap.add_argument("--out", required=True, help="the quantised network file")
    ap.add_argument("--reference", help="FENs with the float outputs, for the C++ test")
    ap.add_argument("--checkpoint", help="float weights, saved after each epoch and resumed from")
    ap.add_argument("--epochs", type=int, default=12)
    ap.add_argument("--batch", type=int, default=16384)
    ap.add_argument("--lr", type=float, default=1e-3)
    ap.add_argument("--lr-drop", type=float, default=0.3, help="factor at 2/3 of the epochs")
    ap.add_argument("--lr-decay", type=float, default=0.0,
                    help="if set, the rate is multiplied by this after each epoch instead of --lr-drop")
    ap.add_argument("--qat-epochs", type=int, default=0,
                    help="the last N epochs train with the weights rounded as the file stores them")
    ap.add_argument("--hidden", type=int, default=HIDDEN, help="width of the transformer (the engine's NNUE_HIDDEN)")
    ap.add_argument("--k", type=float, default=700.0, help="sigmoid scale in engine units")
    ap.add_argument("--lam", type=float, default=0.75, help="weight of the score against the result")
    ap.add_argument("--validation", type=float, default=0.02, help="share of games held out")
    ap.add_argument("--holdout", action="append", default=[], help="a file held out instead (whole games); repeatable")
    ap.add_argument("--mirror", type=int, default=1, help="1: mirror half of each batch left to right")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--threads", type=int, default=4)
    args = ap.parse_args()

    torch.manual_seed(args.seed)
    torch.set_num_threads(args.threads)
    rng = np.random.default_rng(args.seed)

    if args.holdout:
        # Whole games held out: positions of one game are too alike to judge by.
        train, val = load(args.data), load(args.holdout)
    else:
        # Whole games held out, drawn at random: positions of one game are
        # too alike to judge by.
        data = load(args.data)
        games = game_ids(data)
        n_games = int(games[-1]) + 1 if len(games) else 0
        held = rng.random(n_games) < args.validation
        if n_games and not held.any():
            held[rng.integers(n_games)] = True
        mask = held[games]
        val, train = data[mask], data[~mask]
    if len(train) == 0 or len(val) == 0:
        sys.exit("no records in " + " ".join(args.data))
    print(f"{len(train)} training positions, {len(val)} held out", flush=True)
    val = prepare(val[:200000])
    val_batch = batch_of(val, np.arange(len(val["stm"])))
    train = prepare(train)
    n_train = len(train["stm"])

    net = Network(args.hidden)
    opt = torch.optim.Adam(net.parameters(), lr=args.lr)
    first_epoch = 0
    if args.checkpoint and os.path.exists(args.checkpoint):
        state = torch.load(args.checkpoint)
        if state.get("hidden", HIDDEN) != args.hidden:
            sys.exit(f"{args.checkpoint} is of a {state.get('hidden')}-wide network, not {args.hidden}")
        net.load_state_dict(state["net"])
        opt.load_state_dict(state["opt"])
        if "rng" in state:  # the shuffles continue as in an unbroken run
            rng.bit_generator.state = state["rng"]
            torch.set_rng_state(state["torch_rng"])
        first_epoch = state["epoch"] + 1
        print(f"resumed after epoch {state['epoch'] + 1}", flush=True)

    drop_at = (2 * args.epochs) // 3
    for epoch in range(first_epoch, args.epochs):
        if args.lr_decay > 0:
            lr = args.lr * args.lr_decay ** epoch
        else:
            lr = args.lr * (args.lr_drop if epoch >= drop_at else 1.0)
        for g in opt.param_groups:
            g["lr"] = lr
        net.quantised = epoch >= args.epochs - args.qat_epochs
        start = time.time()
        order = rng.permutation(n_train)
        total, batches = 0.0, 0
        for i in range(0, len(order) - args.batch + 1, args.batch):
            batch = batch_of(train, order[i:i + args.batch], rng if args.mirror else None)
            opt.zero_grad()
            loss = loss_of(net, batch, args.k, args.lam)
            loss.backward()
            opt.step()
            net.clip()
            total += float(loss)
            batches += 1
        with torch.no_grad():
            vloss = float(loss_of(net, val_batch, args.k, args.lam))
        print(f"epoch {epoch + 1}/{args.epochs} lr {lr:.2e} train {total / max(1, batches):.6f} "
              f"validation {vloss:.6f} seconds {time.time() - start:.0f}", flush=True)
        if args.checkpoint:
            # Written whole, then renamed: a run stopped mid-save keeps the last one.
            torch.save({"net": net.state_dict(), "opt": opt.state_dict(), "epoch": epoch, "hidden": args.hidden,
                        "rng": rng.bit_generator.state, "torch_rng": torch.get_rng_state()},
                       args.checkpoint + ".part")
            os.replace(args.checkpoint + ".part", args.checkpoint)

    net.quantised = args.qat_epochs > 0  # the reference outputs as trained (also after a resume)
    write_network(args.out, quantise(net))
    print(f"wrote {args.out}", flush=True)
    if args.reference:
        with open(args.reference, "w") as f:
            for fen in REFERENCE_FENS:
                f.write(f"{float_eval(net, fen):.3f} {fen}\n")
        print(f"wrote {args.reference}", flush=True)


if __name__ == "__main__":
    main()
