#!/usr/bin/python3
"""Trains the evaluation network from the data generator's records.

Debian's python3-torch and python3-numpy (CPU) and g++ are all it needs; it
runs under /usr/bin/python3 because the first python3 on the PATH may not see
them. The training step is train_step.cpp beside it, compiled when it starts.

    tools/network/train_nnue.py --out NET [--reference FILE] [options] DATA [DATA ...]

DATA are files of 32-byte records (datagen/training_data.h). The network:
per perspective, 768 piece features (colour relative to the perspective x
kind x square, the square mirrored vertically for Black's perspective) in
each of K king buckets chosen by the perspective's own king square
(--buckets; with --king-mirror a perspective whose king stands on files e-h
sees the board mirrored left to right, king included), a transformer of
--hidden values per perspective with shared weights, clipped ReLU or its
square (--activation), and 8 outputs, one of which serves a position by
its number of pieces ((pieces - 1) // 4), read from the side to move's half
first. The loss is the mean squared error between sigmoid(output / K) and a
blend of sigmoid(score / K) with the game's result.

The file it writes is the engine's version 3 (src/nnue/nnue_network.h):
"BVNN", version, inputs per bucket, buckets, mirroring, hidden width,
activation, outputs, output scale in per mille (--scale), the 64-entry king
bucket map, the transformer weights int16[K * 768][H] and biases int16[H]
(scale 255), the output weights int16[8][2H] (scale 1024) and biases
int32[8] (scale 255 * 1024, or 255 * 255 / 256 * 1024 squared), and an
FNV-1a hash of everything before it.

--reference writes fixed FENs with the float network's output in engine
units (side to move's view, times the output scale), one "value fen" line
each, for the C++ test.

After each epoch it draws the run's training and held-out loss by epoch in
STEM-loss.png, STEM being --checkpoint's path (else --out's) without its
extension, with the numbers in STEM-loss.tsv; the checkpoint keeps them, so
a resumed run draws the epochs before it too. Without Debian's
python3-matplotlib it says so once and trains on without the picture.

    tools/network/train_nnue.py --convert OLD.nnue --out NEW.nnue [--scale N]

rewrites a version 2 file (768 inputs, one bucket, clipped ReLU) as version
3 with the same weights: how net/brunvolt.nnue came to version 3.
"""
import argparse
import concurrent.futures
import ctypes
import os
import struct
import subprocess
import sys
import tempfile
import time

import numpy as np
import torch

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib"))
from nnue_file import fnv1a, sealed  # noqa: E402  (beside this script)

INPUTS = 768  # features per king bucket
HIDDEN = 256
WIDTHS = (64, 128, 256, 512, 768, 1024)  # the engine's kernels
BUCKETS = 8  # outputs
QA = 255
QB = 1024
SCALE_UNIT = 1000  # per mille; also the engine units of a float output of 1.0
ACTIVATIONS = {"crelu": 0, "screlu": 1}
# The largest activation the output layer sees, and the scale of an
# activation of 1.0: clipped 255, squared (a * a + 128) >> 8 of a clipped a.
ACTIVATION_TOP = {"crelu": 255, "screlu": (255 * 255 + 128) >> 8}
ACTIVATION_SCALE = {"crelu": 255.0, "screlu": 255.0 * 255.0 / 256.0}
# The engine refuses a file whose sums could leave their integer types (see
# in_engine_range); the limits keep training inside them: 32 rows of 1000
# and a bias of 700 stay below 32767 in each king bucket, and the output's
# weights are limited by its width (w2_limit).
W1_LIMIT = 1000 / QA
B1_LIMIT = 700 / QA
B2_LIMIT = 64.0

# Named king bucket maps for files a-d, rank 1 first (each row a rank); files
# e-h mirror them, so each map is the same from either side.
NAMED_MAPS = {
    "1": [0] * 32,
    "4": [0, 0, 1, 1,
          2, 2, 2, 2] + [3] * 24,
    "8": [0, 1, 2, 3,
          4, 4, 5, 5] + [6] * 8 + [7] * 16,
    "16": [0, 1, 2, 3,
           4, 5, 6, 7,
           8, 8, 9, 9,
           10, 10, 11, 11,
           12, 12, 13, 13,
           12, 12, 13, 13,
           14, 14, 15, 15,
           14, 14, 15, 15],
    "32": list(range(32)),
}


def king_map(text):
    """The 64-entry map (by square a1..h8) of a named map or a comma list of
    32 (files a-d by rank, mirrored onto e-h) or 64 bucket numbers."""
    values = NAMED_MAPS.get(text)
    if values is None:
        try:
            values = [int(x) for x in text.split(",")]
        except ValueError:
            sys.exit(f"--buckets {text}: a name ({', '.join(NAMED_MAPS)}) or a list of 32 or 64 numbers")
    if len(values) == 32:
        values = [values[(sq // 8) * 4 + min(sq % 8, 7 - sq % 8)] for sq in range(64)]
    if len(values) != 64 or min(values) < 0 or max(values) > 31:
        sys.exit(f"--buckets {text}: 32 or 64 numbers from 0 to 31")
    return np.array(values, dtype=np.int64)


class Shape:
    """What a network file and a checkpoint must agree on."""

    def __init__(self, hidden=HIDDEN, kmap=None, mirror=False, activation="crelu"):
        self.hidden = hidden
        self.kmap = np.zeros(64, dtype=np.int64) if kmap is None else np.asarray(kmap, dtype=np.int64)
        self.buckets = int(self.kmap.max()) + 1
        self.mirror = bool(mirror)
        self.activation = activation
        self.pad = self.buckets * INPUTS  # the all-zero embedding row that pads each position to 32 features
        if hidden not in WIDTHS:
            sys.exit(f"--hidden {hidden}: the engine has kernels for {', '.join(map(str, WIDTHS))}")
        if self.mirror and (self.kmap != self.kmap.reshape(8, 8)[:, ::-1].reshape(64)).any():
            sys.exit("--king-mirror needs a map that is the same from either side")

    def describe(self):
        return f"{self.buckets} king buckets{' mirrored' if self.mirror else ''}, {self.hidden} wide, {self.activation}"

    def as_dict(self):
        return {"hidden": self.hidden, "map": self.kmap.tolist(), "mirror": self.mirror,
                "activation": self.activation}

    def w2_limit(self):
        # top * 2H * |w| + |bias| must stay within int32 for every output.
        room = 2**31 - 1 - int(B2_LIMIT * ACTIVATION_SCALE[self.activation] * QB) - 1
        return min(8.0, (room // (ACTIVATION_TOP[self.activation] * 2 * self.hidden)) / QB)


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
PLAIN_PAD = INPUTS  # pads a position's plain features (colour * 6 + kind - 1) * 64 + square


def features(rec):
    """Plain features (White's view, no bucket), int16 [n, 32], padded with
    PLAIN_PAD: (colour * 6 + kind - 1) * 64 + square.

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
    plain = np.full((n, 32), PLAIN_PAD, dtype=np.int16)
    plain[row, k] = code * 64 + sq
    return plain


def bucketed(plain, shape):
    """Both perspectives' feature indices (int64 [n, 32], padded with
    shape.pad) from plain features: each perspective's own king picks its
    bucket, and with mirroring a king on files e-h mirrors the board."""
    plain = plain.astype(np.int64)
    real = plain != PLAIN_PAD
    code, sq = plain // 64, plain % 64
    n = len(plain)
    out = []
    for own_king, vertical, relative in ((5, 0, code), (11, 56, (code + 6) % 12)):
        is_king = (code == own_king) & real
        if n and (is_king.sum(axis=1) != 1).any():
            raise ValueError("a position without exactly one king of each colour")
        seen = sq[np.arange(n), is_king.argmax(axis=1)] ^ vertical  # the king as its side sees it
        flip = vertical ^ np.where(shape.mirror & ((seen & 7) >= 4), 7, 0)
        f = shape.kmap[seen][:, None] * INPUTS + relative * 64 + (sq ^ flip[:, None])
        out.append(np.where(real, f, shape.pad))
    return out[0], out[1]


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
    """Plain features of a FEN (int16 [1, 32]), with the side to move (0 White, 1 Black)."""
    placement, side = fen.split()[:2]
    plain = []
    rank, file = 7, 0
    for ch in placement:
        if ch == "/":
            rank, file = rank - 1, 0
        elif ch.isdigit():
            file += int(ch)
        else:
            colour = 0 if ch.isupper() else 1
            plain.append((colour * 6 + "pnbrqk".index(ch.lower())) * 64 + rank * 8 + file)
            file += 1
    return np.array([plain + [PLAIN_PAD] * (32 - len(plain))], dtype=np.int16), 0 if side == "w" else 1


def rounded(x, scale):
    """x on the grid of 1/scale in the forward pass, unchanged for the gradient."""
    return x + (torch.round(x * scale) / scale - x).detach()


class Network(torch.nn.Module):
    def __init__(self, shape):
        super().__init__()
        self.shape = shape
        hidden = shape.hidden
        # The padding row stays zero by clip() rather than padding_idx, which
        # made the forward pass about four times slower.
        self.ft = torch.nn.EmbeddingBag(shape.pad + 1, hidden, mode="sum")
        self.ft_bias = torch.nn.Parameter(torch.zeros(hidden))
        self.out = torch.nn.Linear(2 * hidden, BUCKETS)
        with torch.no_grad():
            self.ft.weight.normal_(0.0, 0.05)
            self.ft.weight[shape.pad].zero_()
            self.ft_bias.fill_(0.1)
            self.out.weight.normal_(0.0, 0.05 * (256 / hidden) ** 0.5)
            self.out.bias.zero_()

        # On: the forward pass sees the weights rounded as the file stores
        # them (the gradient passes straight through the rounding), so the
        # output is the engine's integer inference up to its final division.
        self.quantised = False

    def forward(self, us, them):
        """The output for the side to move, from its features and its opponent's."""
        pad = self.shape.pad
        bucket = ((us != pad).sum(dim=1) - 1) * BUCKETS // 32
        w1, b1, w2, b2 = self.ft.weight, self.ft_bias, self.out.weight, self.out.bias
        if self.quantised:
            w1, b1 = rounded(w1, QA), rounded(b1, QA)
            w2, b2 = rounded(w2, QB), rounded(b2, ACTIVATION_SCALE[self.shape.activation] * QB)
        a_us = torch.nn.functional.embedding_bag(us, w1, mode="sum") + b1
        a_them = torch.nn.functional.embedding_bag(them, w1, mode="sum") + b1
        h = torch.clamp(torch.cat([a_us, a_them], dim=1), 0.0, 1.0)
        if self.shape.activation == "screlu":
            clipped = h
            h = h * h
            if self.quantised:
                # As the engine computes it: (a * a + 128) >> 8 of the clipped
                # integer a, on the scale 255 * 255 / 256.
                a = torch.round(clipped * QA)
                exact = torch.floor((a * a + 128) / 256) / ACTIVATION_SCALE["screlu"]
                h = h + (exact - h).detach()
        return torch.nn.functional.linear(h, w2, b2).gather(1, bucket.unsqueeze(1)).squeeze(1)  # engine units / 1000

    def clip(self):
        with torch.no_grad():
            self.ft.weight.clamp_(-W1_LIMIT, W1_LIMIT)
            self.ft.weight[self.shape.pad].zero_()
            self.ft_bias.clamp_(-B1_LIMIT, B1_LIMIT)
            limit = self.shape.w2_limit()
            self.out.weight.clamp_(-limit, limit)
            self.out.bias.clamp_(-B2_LIMIT, B2_LIMIT)


def load(paths):
    parts = [np.fromfile(p, dtype=RECORD) for p in paths]
    return np.concatenate(parts) if parts else np.zeros(0, dtype=RECORD)


class Records:
    """The records of some files, read from disk as needed: only an index
    of the wanted positions stays in memory (4 bytes a position below 2^32
    records), so a run's memory grows with its data by that alone."""

    def __init__(self, paths, chunk=1 << 20):
        self.paths = list(paths)
        self.sizes = []
        for p in self.paths:
            size = os.path.getsize(p)
            if size % RECORD.itemsize:
                sys.exit(f"{p}: {size} bytes, not a whole number of {RECORD.itemsize}-byte records")
            self.sizes.append(size // RECORD.itemsize)
        self.starts = np.concatenate([[0], np.cumsum(self.sizes, dtype=np.int64)])
        self.count = int(self.starts[-1])
        self.index_type = np.uint32 if self.count < 2**32 else np.int64
        self.chunk = chunk

    def describe(self):
        """What a checkpoint taken part way through an epoch depends on."""
        return [[os.path.abspath(p), n] for p, n in zip(self.paths, self.sizes)]

    def chunks(self, field):
        """One field of all the records, chunk by chunk, in order."""
        for p, n in zip(self.paths, self.sizes):
            for i in range(0, n, self.chunk):
                m = np.memmap(p, dtype=RECORD, mode="r", offset=i * RECORD.itemsize,
                              shape=(min(self.chunk, n - i),))
                yield np.array(m[field])
                del m

    def read(self, idx):
        """The records at these indices (into all the files), in that order."""
        idx = np.asarray(idx, dtype=np.int64)
        out = np.empty(len(idx), dtype=RECORD)
        which = np.searchsorted(self.starts, idx, side="right") - 1
        size = RECORD.itemsize
        for f in np.unique(which):
            at = which == f
            # Read record by record: a map of the file would be charged with
            # the cached pages around each record read, up to the whole file.
            with open(self.paths[f], "rb", buffering=0) as file:
                fd = file.fileno()
                local = (idx[at] - self.starts[f]) * size
                out[at] = np.frombuffer(b"".join([os.pread(fd, size, int(i)) for i in local]), dtype=RECORD)
        return out

    def game_ids(self, held_games=None):
        """game_ids() over all the files, chunk by chunk: the number of games,
        or, given which games are held out, the held-out mask of the records
        (1 byte a position)."""
        mask = None if held_games is None else np.empty(self.count, dtype=bool)
        at, games, last = 0, 0, None
        for ply, result in zip(self.chunks("ply"), self.chunks("result")):
            ply = ply.astype(np.int64)
            new = np.ones(len(ply), dtype=bool)
            new[1:] = (ply[1:] <= ply[:-1]) | (result[1:] != result[:-1])
            if last is not None and len(ply):
                new[0] = ply[0] <= last[0] or result[0] != last[1]
            ids = games + np.cumsum(new) - 1
            if mask is not None:
                mask[at:at + len(ply)] = held_games[ids]
            if len(ply):
                games, last = int(ids[-1]) + 1, (ply[-1], result[-1])
            at += len(ply)
        return games if mask is None else mask

    def where(self, mask, value):
        """The indices of the records whose mask is value, in order."""
        idx = np.empty(int((mask == value).sum()), dtype=self.index_type)
        at = 0
        for i in range(0, len(mask), self.chunk):
            part = np.flatnonzero(mask[i:i + self.chunk] == value)
            idx[at:at + len(part)] = part + i
            at += len(part)
        return idx


def split(args, rng):
    """The training and the held-out positions: (records, index) each."""
    if args.holdout:
        train, val = Records(args.data), Records(args.holdout)
        return (train, np.arange(train.count, dtype=train.index_type)), (val, np.arange(min(val.count, 200000)))
    # Whole games held out, drawn at random: positions of one game are too
    # alike to judge by.
    data = Records(args.data)
    n_games = data.game_ids()
    held = rng.random(n_games) < args.validation
    if n_games and not held.any():
        held[rng.integers(n_games)] = True
    mask = data.game_ids(held)
    val = data.where(mask, True)[:200000]
    train = data.where(mask, False)
    return (data, train), (data, val)


def epoch_order(train_idx, seed, epoch):
    """The epoch's batch order: the training index, sorted back into order
    and shuffled in place (no copy: 4 bytes a position in all), by a
    generator of the seed and the epoch alone, so that a resumed run
    derives it again."""
    train_idx.sort()
    np.random.default_rng([seed, epoch]).shuffle(train_idx)
    return train_idx


def mirror_files(plain, rng):
    """Mirrors about half the positions left to right (file a <-> h): the
    features see no castling rights, so the mirror is as good a sample.
    Done on the plain features, before the king buckets are chosen."""
    flip = rng.random(len(plain)) < 0.5
    real = plain != PLAIN_PAD
    plain[flip[:, None] & real] ^= 7
    return plain


def prepare(rec, chunk=1 << 20):
    """The records as training arrays: plain features, 64 bytes a position
    (in chunks: the unpacking takes about 1 KB a record while it runs). The
    trainer makes them batch by batch from the records read from disk."""
    n = len(rec)
    plain = np.empty((n, 32), dtype=np.int16)
    for i in range(0, n, chunk):
        plain[i:i + chunk] = features(rec[i:i + chunk])
    stm = rec["stm"].astype(np.int8)
    white_result = rec["result"].astype(np.float32) / 2.0
    return {"plain": plain, "stm": stm, "score": rec["score"].astype(np.float32),
            "result": np.where(stm == 0, white_result, 1.0 - white_result).astype(np.float32)}


def batch_of(data, idx, shape, rng=None):
    plain = data["plain"][idx]
    if rng is not None:
        plain = mirror_files(plain, rng)
    w, b = bucketed(plain, shape)
    black = (data["stm"][idx] == 1)[:, None]
    # Side to move's features first: the network needs no choice per position.
    us, them = np.where(black, b, w), np.where(black, w, b)
    return tuple(torch.from_numpy(x) for x in (us, them, data["score"][idx], data["result"][idx]))


def loss_of(net, batch, k, lam):
    us, them, score, result = batch
    y = net(us, them)
    target = lam * torch.sigmoid(score / k) + (1.0 - lam) * result
    return torch.mean((torch.sigmoid(y * SCALE_UNIT / k) - target) ** 2)


class FusedStep:
    """The training step of train_step.cpp beside this script: the loss of
    a batch, with every parameter's gradient written into its .grad, as
    loss_of() and backward() give them (up to the order of float sums),
    several times faster. Compiled with g++ when the trainer starts."""

    def __init__(self, net, batch, threads):
        source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "train_step.cpp")
        with tempfile.TemporaryDirectory() as tmp:
            lib = os.path.join(tmp, "train_step.so")
            # No contraction into fused multiply-adds: the sums are then the
            # same whatever instructions the processor has.
            built = subprocess.run(["g++", "-std=c++17", "-O3", "-march=native", "-ffp-contract=off", "-shared",
                                    "-fPIC", "-pthread", source, "-o", lib], capture_output=True, text=True)
            if built.returncode != 0:
                sys.exit(f"the trainer's step (g++ {source}) did not compile:\n{built.stderr}")
            self.lib = ctypes.CDLL(lib)
        p, i, f = ctypes.c_void_p, ctypes.c_int, ctypes.c_float
        self.lib.train_step.restype = ctypes.c_double
        self.lib.train_step.argtypes = [i, i, i, i] + [p] * 14 + [f, f, f, i, i, f, f, f, f, i]
        self.net, self.threads = net, threads
        for param in net.parameters():
            param.grad = torch.zeros_like(param)
        self.sums = torch.empty(batch, 2, net.shape.hidden)
        self.rounded = None  # the rounded transformer rows, made on the first quantised step

    def __call__(self, batch, k, lam):
        """The batch's loss; the gradients are in the parameters' .grad."""
        net, shape = self.net, self.net.shape
        us, them, score, result = (x.contiguous() for x in batch)
        if len(us) > len(self.sums):
            self.sums = torch.empty(len(us), 2, shape.hidden)
        if net.quantised and self.rounded is None:
            self.rounded = torch.empty_like(net.ft.weight)
        w = (net.ft.weight, net.ft_bias, net.out.weight, net.out.bias)
        ptr = [x.data_ptr() for x in (us, them, score, result) + w + tuple(x.grad for x in w)]
        activation = shape.activation
        loss = self.lib.train_step(len(us), shape.hidden, shape.pad + 1, shape.pad, *ptr,
                                   self.rounded.data_ptr() if net.quantised else None, self.sums.data_ptr(),
                                   k, lam, SCALE_UNIT, ACTIVATIONS[activation], int(net.quantised), QA, QB,
                                   ACTIVATION_SCALE[activation] * QB, ACTIVATION_SCALE[activation], self.threads)
        if loss < 0:
            sys.exit(f"the trainer's step refused a batch of {len(us)} at width {shape.hidden}")
        return loss


def held_out_loss(net, batch, k, lam, part=16384):
    """loss_of() over a large batch, part by part: whole, a wide network's
    activations for 200 000 positions would take gigabytes."""
    total, n = 0.0, len(batch[0])
    with torch.no_grad():
        for i in range(0, n, part):
            piece = tuple(x[i:i + part] for x in batch)
            total += float(loss_of(net, piece, k, lam)) * len(piece[0])
    return total / max(1, n)


def quantise(net):
    shape = net.shape
    w1 = net.ft.weight.detach().numpy()[:shape.pad]
    b1 = net.ft_bias.detach().numpy()
    w2 = net.out.weight.detach().numpy()
    b2 = net.out.bias.detach().numpy()
    return {
        "w1": np.round(w1 * QA).astype("<i2"),
        "b1": np.round(b1 * QA).astype("<i2"),
        "w2": np.round(w2 * QB).astype("<i2"),
        "b2": np.round(b2.astype(np.float64) * ACTIVATION_SCALE[shape.activation] * QB).astype("<i4"),
    }


def in_engine_range(q, shape):
    """The engine's load-time bounds: in each king bucket, each accumulator
    value within int16 for any 32 pieces (bias plus the 32 largest rows of
    its column among the bucket's rows), each output's weighted sum of
    activations (0 to the activation's top) plus bias within int32."""
    w1 = np.abs(q["w1"].astype(np.int64)).reshape(shape.buckets, INPUTS, shape.hidden)
    top32 = np.sort(w1, axis=1)[:, -32:].sum(axis=1)
    acc_ok = bool((np.abs(q["b1"].astype(np.int64))[None, :] + top32 <= 32767).all())
    top = ACTIVATION_TOP[shape.activation]
    out = top * np.abs(q["w2"].astype(np.int64)).sum(axis=1) + np.abs(q["b2"].astype(np.int64))
    return acc_ok and bool((out <= 2**31 - 1).all())


def write_network(path, q, shape, scale=SCALE_UNIT):
    if not in_engine_range(q, shape):
        sys.exit("the quantised weights break the engine's integer bounds: no file written")
    if not 1 <= scale <= 10000:
        sys.exit(f"--scale {scale}: from 1 to 10000 per mille")
    body = b"BVNN" + struct.pack("<8I", 3, INPUTS, shape.buckets, int(shape.mirror), shape.hidden,
                                 ACTIVATIONS[shape.activation], BUCKETS, scale)
    body += bytes(shape.kmap.astype(np.uint8).tolist())
    body += q["w1"].tobytes() + q["b1"].tobytes() + q["w2"].tobytes() + q["b2"].tobytes()
    with open(path, "wb") as f:
        f.write(sealed(body))


def convert_version2(old, out, scale):
    """A version 2 file (768 inputs, one bucket, clipped ReLU) as version 3."""
    data = open(old, "rb").read()
    if data[:4] != b"BVNN" or len(data) < 24:
        sys.exit(f"{old}: not a network file")
    version, inputs, hidden, outputs = struct.unpack("<4I", data[4:20])
    if version != 2 or inputs != INPUTS or outputs != BUCKETS:
        sys.exit(f"{old}: version {version}, {inputs} inputs, {outputs} outputs: not a version 2 file")
    sizes = [INPUTS * hidden, hidden, BUCKETS * 2 * hidden]
    if len(data) != 20 + 2 * sum(sizes) + 4 * BUCKETS + 4 or fnv1a(data[:-4]) != struct.unpack("<I", data[-4:])[0]:
        sys.exit(f"{old}: damaged (size or checksum)")
    at, q = 20, {}
    for name, n in zip(("w1", "b1", "w2"), sizes):
        q[name] = np.frombuffer(data, dtype="<i2", count=n, offset=at).copy()
        at += 2 * n
    q["b2"] = np.frombuffer(data, dtype="<i4", count=BUCKETS, offset=at).copy()
    q["w1"] = q["w1"].reshape(INPUTS, hidden)
    q["w2"] = q["w2"].reshape(BUCKETS, 2 * hidden)
    write_network(out, q, Shape(hidden), scale)


def float_eval(net, fen, scale=SCALE_UNIT):
    plain, stm = fen_features(fen)
    w, b = bucketed(plain, net.shape)
    us, them = (b, w) if stm else (w, b)
    with torch.no_grad():
        y = net(torch.from_numpy(us), torch.from_numpy(them))
    return float(y[0]) * scale


class LossPlot:
    """STEM-loss.tsv and STEM-loss.png: each finished epoch's training and
    held-out loss, written again after every epoch (whole, then renamed)."""

    def __init__(self, stem):
        self.tsv, self.png = stem + "-loss.tsv", stem + "-loss.png"
        self.title = os.path.basename(stem)
        self.pyplot = None  # loaded at the first plot; False once it cannot be

    def write(self, losses):
        with open(self.tsv + ".part", "w") as f:
            f.write("epoch\ttraining\tvalidation\n")
            for epoch, train, validation in losses:
                f.write(f"{epoch}\t{train:.6f}\t{validation:.6f}\n")
        os.replace(self.tsv + ".part", self.tsv)
        if self.pyplot is None:
            try:
                import matplotlib
                matplotlib.use("Agg")  # no display: only files
                import matplotlib.pyplot
                import matplotlib.ticker
                self.pyplot, self.integer_ticks = matplotlib.pyplot, matplotlib.ticker.MaxNLocator(integer=True)
            except ImportError:
                self.warn("no matplotlib (Debian's python3-matplotlib)")
        if not self.pyplot:
            return
        plt = self.pyplot
        try:
            fig, ax = plt.subplots(figsize=(7, 4.5), dpi=100)
            epochs = [e for e, _, _ in losses]
            ax.plot(epochs, [t for _, t, _ in losses], "o-", label="training")
            ax.plot(epochs, [v for _, _, v in losses], "s-", label="held out")
            ax.xaxis.set_major_locator(self.integer_ticks)
            ax.set_xlabel("epoch")
            ax.set_ylabel("loss")
            ax.set_title(self.title)
            ax.grid(alpha=0.3)
            ax.legend()
            fig.tight_layout()
            fig.savefig(self.png + ".part", format="png")
            plt.close(fig)
            os.replace(self.png + ".part", self.png)
        except Exception as e:  # the picture must never end a run: the network is what it is for
            plt.close("all")
            self.warn(f"{type(e).__name__}: {e}")

    def warn(self, why):
        print(f"train_nnue.py: {why}: no loss plot", file=sys.stderr, flush=True)
        self.pyplot = False


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("data", nargs="*")
    ap.add_argument("--out", required=True, help="the quantised network file")
    ap.add_argument("--convert", metavar="OLD", help="rewrite this version 2 file as version 3 (no training)")
    ap.add_argument("--reference", help="FENs with the float outputs, for the C++ test")
    ap.add_argument("--checkpoint", help="float weights, saved after each epoch (and --checkpoint-every) and "
                    "resumed from")
    ap.add_argument("--checkpoint-every", type=int, default=500,
                    help="also save the checkpoint every N batches within an epoch (0: only after each epoch)")
    ap.add_argument("--stop-after-batches", type=int, default=0,
                    help="for tests: end the run after N batches as if killed (no save, no network written)")
    ap.add_argument("--export", action="store_true",
                    help="only write --out (and --reference) from --checkpoint's last saved epoch; --qat-epochs 0 "
                         "if that epoch was not quantisation-aware")
    ap.add_argument("--epochs", type=int, default=12)
    ap.add_argument("--batch", type=int, default=16384)
    ap.add_argument("--lr", type=float, default=1e-3)
    ap.add_argument("--lr-drop", type=float, default=0.3, help="factor at 2/3 of the epochs")
    ap.add_argument("--lr-decay", type=float, default=0.0,
                    help="if set, the rate is multiplied by this after each epoch instead of --lr-drop")
    ap.add_argument("--qat-epochs", type=int, default=0,
                    help="the last N epochs train with the weights rounded as the file stores them")
    ap.add_argument("--hidden", type=int, default=HIDDEN, help="width of the transformer: " +
                    ", ".join(map(str, WIDTHS)))
    ap.add_argument("--buckets", default="1",
                    help="king buckets: " + ", ".join(NAMED_MAPS) + " (named maps), or 32 or 64 comma-separated numbers")
    ap.add_argument("--king-mirror", type=int, default=0,
                    help="1: a perspective whose king stands on files e-h sees the board mirrored")
    ap.add_argument("--activation", choices=sorted(ACTIVATIONS), default="crelu")
    ap.add_argument("--scale", type=int, default=SCALE_UNIT,
                    help="output scale in per mille, written into the file (1000: as trained)")
    ap.add_argument("--k", type=float, default=700.0, help="sigmoid scale in engine units")
    ap.add_argument("--lam", type=float, default=0.75, help="weight of the score against the result")
    ap.add_argument("--validation", type=float, default=0.02, help="share of games held out")
    ap.add_argument("--holdout", action="append", default=[], help="a file held out instead (whole games); repeatable")
    ap.add_argument("--mirror", type=int, default=1, help="1: mirror half of each batch left to right")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--threads", type=int, default=4)
    args = ap.parse_args()

    if args.convert:
        convert_version2(args.convert, args.out, args.scale)
        print(f"wrote {args.out}", flush=True)
        return
    if args.export:
        export(args)
        return
    if not args.data:
        sys.exit("no data files")
    shape = Shape(args.hidden, king_map(args.buckets), args.king_mirror, args.activation)
    print(f"network: {shape.describe()}", flush=True)

    torch.manual_seed(args.seed)
    torch.set_num_threads(args.threads)
    rng = np.random.default_rng(args.seed)  # the held-out games

    (train, train_idx), (val, val_idx) = split(args, rng)
    if len(train_idx) == 0 or len(val_idx) == 0:
        sys.exit("no records in " + " ".join(args.data))
    print(f"{len(train_idx)} training positions, {len(val_idx)} held out", flush=True)
    if len(train_idx) < args.batch:
        # Only whole batches are trained on: the network would be written untrained.
        sys.exit(f"{len(train_idx)} training positions are fewer than one batch of {args.batch} (--batch)")
    val_batch = batch_of(prepare(val.read(val_idx)), np.arange(len(val_idx)), shape)
    # What the batch order depends on: a run stopped part way through an
    # epoch continues only with the same.
    order_settings = {"data": train.describe(), "holdout": val.describe() if args.holdout else None,
                      "validation": args.validation, "batch": args.batch, "seed": args.seed,
                      "mirror": args.mirror}

    net = Network(shape)
    opt = torch.optim.Adam(net.parameters(), lr=args.lr)
    first_epoch, skip, carried = 0, 0, (0.0, 0)
    losses = []  # (epoch, training, held-out loss) of each finished epoch, those before a resume too
    if args.checkpoint and os.path.exists(args.checkpoint):
        state = torch.load(args.checkpoint)
        theirs = checkpoint_shape(state)
        if theirs != shape.as_dict():
            sys.exit(f"{args.checkpoint} is of another network shape ({theirs['hidden']} wide, "
                     f"{max(theirs['map']) + 1} buckets, mirror {theirs['mirror']}, {theirs['activation']})")
        net.load_state_dict(state["net"])
        opt.load_state_dict(state["opt"])
        if "torch_rng" in state:
            torch.set_rng_state(state["torch_rng"])
        if state.get("batches_done") is not None:
            if state["order"] != order_settings:
                changed = ", ".join(k for k in order_settings if state["order"].get(k) != order_settings[k])
                sys.exit(f"{args.checkpoint} was taken part way through an epoch with other data or order "
                         f"settings ({changed}): resume with the same")
            first_epoch, skip = state["epoch"], state["batches_done"]
            carried = (state["loss_sum"], skip)
            print(f"resumed in epoch {first_epoch + 1} after batch {skip}", flush=True)
        else:
            first_epoch = state["epoch"] + 1
            print(f"resumed after epoch {state['epoch'] + 1}", flush=True)
        # Checkpoints from before the plot have no losses: their plot begins here.
        losses = [tuple(x) for x in state.get("losses", []) if x[0] <= first_epoch]
    plot = LossPlot(os.path.splitext(args.checkpoint or args.out)[0])

    def save(epoch, batches_done=None, loss_sum=0.0):
        # Written whole, then renamed: a run stopped mid-save keeps the last one.
        torch.save({"net": net.state_dict(), "opt": opt.state_dict(), "epoch": epoch,
                    "batches_done": batches_done, "loss_sum": loss_sum, "order": order_settings,
                    "shape": shape.as_dict(), "torch_rng": torch.get_rng_state(), "losses": losses},
                   args.checkpoint + ".part")
        os.replace(args.checkpoint + ".part", args.checkpoint)

    step = FusedStep(net, args.batch, args.threads)
    reader = concurrent.futures.ThreadPoolExecutor(1)
    drop_at = (2 * args.epochs) // 3
    run_batches = 0
    for epoch in range(first_epoch, args.epochs):
        if args.lr_decay > 0:
            lr = args.lr * args.lr_decay ** epoch
        else:
            lr = args.lr * (args.lr_drop if epoch >= drop_at else 1.0)
        for g in opt.param_groups:
            g["lr"] = lr
        net.quantised = epoch >= args.epochs - args.qat_epochs
        start = time.time()
        order = epoch_order(train_idx, args.seed, epoch)
        n_batches = len(order) // args.batch
        total, batches = carried if epoch == first_epoch else (0.0, 0)

        def make_batch(j):
            idx = order[j * args.batch:(j + 1) * args.batch]
            # The mirroring's generator is the batch's own, for the same reason.
            mirror_rng = np.random.default_rng([args.seed, epoch, j]) if args.mirror else None
            return batch_of(prepare(train.read(idx)), np.arange(len(idx)), shape, mirror_rng)

        first_batch = skip if epoch == first_epoch else 0
        # The next batch is read and prepared while this one trains: the step
        # runs outside Python's lock.
        next_batch = reader.submit(make_batch, first_batch) if first_batch < n_batches else None
        for j in range(first_batch, n_batches):
            batch = next_batch.result()
            if j + 1 < n_batches:
                next_batch = reader.submit(make_batch, j + 1)
            loss = step(batch, args.k, args.lam)
            opt.step()
            net.clip()
            total += loss
            batches += 1
            run_batches += 1
            if run_batches == args.stop_after_batches:
                # As if the run were killed here: nothing more is saved.
                print(f"stopped in epoch {epoch + 1} after batch {j + 1}", flush=True)
                return
            if args.checkpoint and args.checkpoint_every and (j + 1) % args.checkpoint_every == 0 \
                    and j + 1 < n_batches:
                save(epoch, j + 1, total)
        vloss = held_out_loss(net, val_batch, args.k, args.lam)
        train_loss = total / max(1, batches)
        print(f"epoch {epoch + 1}/{args.epochs} lr {lr:.2e} train {train_loss:.6f} "
              f"validation {vloss:.6f} seconds {time.time() - start:.0f}", flush=True)
        losses.append((epoch + 1, train_loss, vloss))
        if args.checkpoint:
            save(epoch)
        plot.write(losses)

    write_outputs(net, shape, args)


def write_outputs(net, shape, args):
    """The network file and, if asked, the reference outputs of the float network."""
    net.quantised = args.qat_epochs > 0  # the reference outputs as trained (also after a resume)
    write_network(args.out, quantise(net), shape, args.scale)
    print(f"wrote {args.out}", flush=True)
    if args.reference:
        with open(args.reference, "w") as f:
            for fen in REFERENCE_FENS:
                f.write(f"{float_eval(net, fen, args.scale):.3f} {fen}\n")
        print(f"wrote {args.reference}", flush=True)


def checkpoint_shape(state):
    """The shape a checkpoint was saved with (those of version 2 networks had none)."""
    return state.get("shape", {"hidden": state.get("hidden", HIDDEN), "map": [0] * 64, "mirror": False,
                               "activation": "crelu"})


def export(args):
    """The network of the checkpoint's last saved epoch, without data or training: a
    network taken part way through a schedule (the generators are such networks)."""
    if not args.checkpoint or not os.path.exists(args.checkpoint):
        sys.exit("--export needs the --checkpoint file")
    state = torch.load(args.checkpoint)
    s = checkpoint_shape(state)
    shape = Shape(s["hidden"], s["map"], s["mirror"], s["activation"])
    net = Network(shape)
    net.load_state_dict(state["net"])
    part = f" after batch {state['batches_done']}" if state.get("batches_done") is not None else ""
    print(f"network of epoch {state['epoch'] + 1}{part}: {shape.describe()}", flush=True)
    write_outputs(net, shape, args)


if __name__ == "__main__":
    main()
