#!/usr/bin/python3
"""The trainer's loss of network files on data files, so that networks of any
shape, the built-in one included, are compared on the same held-out games.

    tools/network/network_loss.py [--k 400] [--lam 0.75] DATA NET [NET ...]

DATA is a file of the data generator's records (whole games none of the
networks trained on); each NET an intact version 3 file. For each network
it prints the loss the trainer prints as "validation" (the mean squared
error against the blend of score and result, with the trainer's --k and
--lam), computed with the weights as the file stores them, that is as the
engine evaluates up to its final rounding and times the file's output
scale (at 1000 it is the trainer's figure), and the log-loss of the output
against the game's result alone. Needs the trainer's NumPy and PyTorch.
"""
import argparse
import os
import struct
import sys

import numpy as np
import torch

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib"))
import train_nnue as tn  # noqa: E402  (beside this script)
from nnue_file import HEADER_BYTES, read_intact  # noqa: E402

ACTIVATION_NAMES = {v: k for k, v in tn.ACTIVATIONS.items()}


def network_of(path):
    """The trainer's network holding a file's weights, rounding on."""
    data = read_intact(path)
    _, _, buckets, mirror, hidden, activation, outputs, scale = struct.unpack_from("<8I", data, 4)
    if activation not in ACTIVATION_NAMES or outputs != tn.BUCKETS:
        sys.exit(f"{path}: activation {activation}, {outputs} outputs: not a shape the trainer knows")
    kmap = np.frombuffer(data, dtype=np.uint8, count=64, offset=4 + 8 * 4).astype(np.int64)
    shape = tn.Shape(hidden, kmap, mirror, ACTIVATION_NAMES[activation])
    at = HEADER_BYTES
    parts = {}
    for name, dtype, count in (("w1", "<i2", buckets * tn.INPUTS * hidden), ("b1", "<i2", hidden),
                               ("w2", "<i2", tn.BUCKETS * 2 * hidden), ("b2", "<i4", tn.BUCKETS)):
        parts[name] = np.frombuffer(data, dtype=dtype, count=count, offset=at).astype(np.float64)
        at += count * np.dtype(dtype).itemsize
    net = tn.Network(shape)
    with torch.no_grad():
        w1 = np.zeros((shape.pad + 1, hidden))
        w1[:shape.pad] = parts["w1"].reshape(shape.pad, hidden) / tn.QA
        net.ft.weight.copy_(torch.from_numpy(w1))
        net.ft_bias.copy_(torch.from_numpy(parts["b1"] / tn.QA))
        net.out.weight.copy_(torch.from_numpy(parts["w2"].reshape(tn.BUCKETS, 2 * hidden) / tn.QB))
        net.out.bias.copy_(torch.from_numpy(parts["b2"] / (tn.ACTIVATION_SCALE[shape.activation] * tn.QB)))
    net.quantised = True
    return net, scale


def losses(net, scale, data, k, lam, chunk=65536):
    """(blended loss, log-loss against the result) over all of data."""
    n = len(data["stm"])
    blend, logloss = 0.0, 0.0
    with torch.no_grad():
        for i in range(0, n, chunk):
            batch = tn.batch_of(data, np.arange(i, min(n, i + chunk)), net.shape)
            us, them, score, result = batch
            y = net(us, them) * (scale / tn.SCALE_UNIT)
            p = torch.sigmoid(y * tn.SCALE_UNIT / k)
            target = lam * torch.sigmoid(score / k) + (1.0 - lam) * result
            blend += float(torch.sum((p - target) ** 2))
            p = torch.clamp(p, 1e-6, 1 - 1e-6)
            logloss -= float(torch.sum(result * torch.log(p) + (1 - result) * torch.log(1 - p)))
    return blend / n, logloss / n


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("data")
    ap.add_argument("nets", nargs="+")
    ap.add_argument("--k", type=float, default=400.0)
    ap.add_argument("--lam", type=float, default=0.75)
    ap.add_argument("--threads", type=int, default=2)
    args = ap.parse_args()
    torch.set_num_threads(args.threads)
    rec = tn.load([args.data])
    if len(rec) == 0:
        sys.exit(f"{args.data}: no records")
    data = tn.prepare(rec)
    print(f"{len(rec)} positions of {args.data}; k {args.k:g}, lam {args.lam:g}")
    for path in args.nets:
        net, scale = network_of(path)
        blend, logloss = losses(net, scale, data, args.k, args.lam)
        print(f"{blend:.6f} blended  {logloss:.4f} log-loss  {path}", flush=True)


if __name__ == "__main__":
    main()
