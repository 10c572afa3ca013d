#!/usr/bin/python3
"""Fits the engine's win/draw/loss model to its own games.

    tools/network/fit_wdl.py [--holdout-every K] [--name NAME] DATA_DIR [DATA_DIR ...]

DATA_DIR holds seed-<seed>.bin files written by `brunvolt datagen` (through
tools/network/datagen.sh): 32-byte records with the searched score (engine units,
side to move's view) and the game's result. Whole seeds are held out: every
seed whose number is divisible by K (default 10) is kept for the figures and
not fitted on.

The model, in engine units (198 a pawn) and from the side to move's view:

    x = clamp(material, 17, 78) / 58   (pawn 1, knight and bishop 3, rook 5,
                                        queen 9, both sides)
    a(x) = a0 + a1 x + a2 x^2 + a3 x^3,  b(x) = b0 + b1 x + b2 x^2 + b3 x^3
    win  = 1 / (1 + exp(-(score - a) / b))
    loss = 1 / (1 + exp(-(-score - a) / b))
    draw = 1 - win - loss

a is the score at which a win is as likely as not, b how fast the odds grow.
Positions with mate or tablebase scores are left out (the engine answers those
without the model). The figures are printed for the held-out positions: the
mean log-loss of the model, of a model without material (a and b constants)
and of the training set's outcome frequencies, and the calibration by bins of
the predicted expected score. The last lines are the C++ constants for
src/search/wdl_model.cpp.
"""
import argparse
import glob
import os
import re
import sys

import numpy as np
import torch

RECORD = np.dtype([("occupied", "<u8"), ("pieces", "u1", 16), ("score", "<i2"), ("stm", "u1"),
                   ("result", "u1"), ("ply", "<u2"), ("best_move", "<u2")])
TB_BAND = 29699  # scores from here on are tablebase results or mates
PIECE_POINTS = np.array([1, 3, 3, 5, 9, 0] * 2, dtype=np.int32)  # by colour * 6 + kind - 1


def read_dir(folder):
    files = glob.glob(os.path.join(folder, "seed-*.bin"))
    out = []
    for f in sorted(files, key=lambda p: int(re.search(r"seed-(\d+)\.bin$", p).group(1))):
        seed = int(re.search(r"seed-(\d+)\.bin$", f).group(1))
        out.append((seed, np.fromfile(f, dtype=RECORD), games_of(f)))
    if not out:
        sys.exit(f"no seed-*.bin files in {folder}")
    return out


def features(records):
    """Score, material and the side to move's result (0 loss, 1 draw, 2 win)."""
    count = np.array([bin(int(o)).count("1") for o in records["occupied"]], dtype=np.int32)
    nibbles = np.stack([records["pieces"] & 15, records["pieces"] >> 4], axis=2).reshape(len(records), 32)
    used = np.arange(32)[None, :] < count[:, None]
    material = np.where(used, PIECE_POINTS[np.minimum(nibbles, 11)], 0).sum(axis=1)
    white_result = records["result"].astype(np.int32)
    result = np.where(records["stm"] == 0, white_result, 2 - white_result)
    return records["score"].astype(np.float64), material.astype(np.float64), result


def games_of(seed_file):
    """Games of a seed, from the last progress line of its log (0 if none)."""
    log = seed_file[:-len(".bin")] + ".log"
    found = re.findall(r"games (\d+)/", open(log).read()) if os.path.exists(log) else []
    return int(found[-1]) if found else 0


def model_probabilities(params, score, x, with_material=True):
    a0, a1, a2, a3, b0, b1, b2, b3 = params
    if with_material:
        a = a0 + x * (a1 + x * (a2 + x * a3))
        b = b0 + x * (b1 + x * (b2 + x * b3))
    else:
        a, b = a0 + 0 * x, b0 + 0 * x
    b = torch.clamp(b, min=1.0)
    a = torch.clamp(a, min=0.0)  # keeps win + loss <= 1
    win = torch.sigmoid((score - a) / b)
    loss = torch.sigmoid((-score - a) / b)
    draw = torch.clamp(1 - win - loss, min=1e-9)
    return torch.stack([loss, draw, win], dim=1)


def log_loss(prob, result):
    p = prob[torch.arange(len(result)), result]
    return float(-torch.log(torch.clamp(p, min=1e-9)).mean())


def fit(score, x, result, with_material):
    params = torch.tensor([300.0, 0.0, 0.0, 0.0, 150.0, 0.0, 0.0, 0.0], dtype=torch.float64, requires_grad=True)
    opt = torch.optim.LBFGS([params], lr=1, max_iter=500, tolerance_grad=1e-10, tolerance_change=1e-12,
                            history_size=50, line_search_fn="strong_wolfe")

    def closure():
        opt.zero_grad()
        prob = model_probabilities(params, score, x, with_material)
        p = prob[torch.arange(len(result)), result]
        loss = -torch.log(torch.clamp(p, min=1e-12)).mean()
        loss.backward()
        return loss

    for _ in range(5):
        opt.step(closure)
    return params.detach()


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("dirs", nargs="+")
    ap.add_argument("--holdout-every", type=int, default=10)
    ap.add_argument("--name", default="FIT")
    args = ap.parse_args()
    torch.manual_seed(1)

    train, held = [], []
    games = {"train": 0, "held": 0}
    for d in args.dirs:
        for seed, rec, n in read_dir(d):
            part = "held" if seed % args.holdout_every == 0 else "train"
            (held if part == "held" else train).append(rec)
            games[part] += n
    if not held:
        sys.exit("no held-out seed: give seeds divisible by --holdout-every")

    def prepare(parts):
        rec = np.concatenate(parts)
        s, m, r = features(rec)
        keep = np.abs(s) < TB_BAND
        x = np.clip(m[keep], 17, 78) / 58.0
        return (torch.tensor(s[keep]), torch.tensor(x), torch.tensor(r[keep], dtype=torch.long), int((~keep).sum()))

    s_tr, x_tr, r_tr, out_tr = prepare(train)
    s_ho, x_ho, r_ho, out_ho = prepare(held)
    print(f"training: {games['train']} games, {len(r_tr)} positions ({out_tr} with mate or tablebase scores left out)")
    print(f"held out: {games['held']} games, {len(r_ho)} positions ({out_ho} left out)")

    full = fit(s_tr, x_tr, r_tr, True)
    plain = fit(s_tr, x_tr, r_tr, False)
    freq = torch.bincount(r_tr, minlength=3).double() / len(r_tr)

    p_full = model_probabilities(full, s_ho, x_ho, True)
    p_plain = model_probabilities(plain, s_ho, x_ho, False)
    p_freq = freq.repeat(len(r_ho), 1)
    ho_freq = torch.bincount(r_ho, minlength=3).double() / len(r_ho)
    print(f"held-out outcomes (loss/draw/win for the side to move): {ho_freq[0]:.3f} {ho_freq[1]:.3f} {ho_freq[2]:.3f}")
    print(f"held-out log-loss: model {log_loss(p_full, r_ho):.4f}, without material {log_loss(p_plain, r_ho):.4f}, "
          f"outcome frequencies {log_loss(p_freq, r_ho):.4f}")
    print(f"training log-loss: model {log_loss(model_probabilities(full, s_tr, x_tr, True), r_tr):.4f}")

    # Calibration: predicted against observed expected score (win 1, draw 1/2).
    expected = p_full[:, 2] + p_full[:, 1] / 2
    observed = r_ho.double() / 2
    print("calibration, held out: predicted expected score bin | positions | mean predicted | observed"
          " | predicted draws | observed draws")
    worst = 0.0
    for lo in np.arange(0, 1, 0.1):
        sel = (expected >= lo) & (expected < lo + 0.1 if lo < 0.9 else expected <= 1.0)
        n = int(sel.sum())
        if n == 0:
            continue
        pe, oe = float(expected[sel].mean()), float(observed[sel].mean())
        pd, od = float(p_full[sel, 1].mean()), float((r_ho[sel] == 1).double().mean())
        worst = max(worst, abs(pe - oe))
        print(f"  {lo:.1f}-{lo + 0.1:.1f} | {n:7d} | {pe:.3f} | {oe:.3f} | {pd:.3f} | {od:.3f}")
    print(f"largest calibration gap of the expected score: {worst:.3f}")

    print("the fit at a few materials: material | a | b | per mille at 0, +1 and +3 pawns (198 units a pawn)")
    for material in (20, 40, 60, 78):
        x = torch.tensor([material / 58.0], dtype=torch.float64)
        cells = []
        for pawns in (0, 1, 3):
            p = model_probabilities(full, torch.tensor([198.0 * pawns], dtype=torch.float64), x, True)[0]
            cells.append(f"{1000 * p[2]:.0f} {1000 * p[1]:.0f} {1000 * p[0]:.0f}")
        a0, a1, a2, a3, b0, b1, b2, b3 = [float(v) for v in full]
        xa = material / 58.0
        print(f"  {material:2d} | {a0 + xa * (a1 + xa * (a2 + xa * a3)):6.1f} | {b0 + xa * (b1 + xa * (b2 + xa * b3)):6.1f} | "
              + " | ".join(cells))

    a = [float(v) for v in full[:4]]
    b = [float(v) for v in full[4:]]
    print(f"constexpr WdlFit {args.name} = {{{{{a[0]:.3f}, {a[1]:.3f}, {a[2]:.3f}, {a[3]:.3f}}}, "
          f"{{{b[0]:.3f}, {b[1]:.3f}, {b[2]:.3f}, {b[3]:.3f}}}}};")


if __name__ == "__main__":
    main()
