#!/usr/bin/python3
"""The trainer end to end on a few games of the built engine: its vectorised
features equal a plain decoding of each record, held-out games are whole,
training resumes from its checkpoint, and the file it writes loads in the
engine, whose quantised values stay near the trainer's float ones.

    tests/train_nnue_test.py ENGINE TEST_DATA_DIR

Exits 77 (skipped) without Debian's python3-torch and python3-numpy."""
import importlib.util
import os
import subprocess
import sys
import tempfile

try:
    import numpy as np
    import torch  # noqa: F401  (the trainer's dependency)
except ImportError:
    print("numpy or torch missing: skipped")
    sys.exit(77)

HERE = os.path.dirname(os.path.abspath(__file__))
module_info = importlib.util.spec_from_file_location("train_nnue", os.path.join(HERE, "..", "tools", "train_nnue.py"))
train_nnue = importlib.util.module_from_spec(module_info)
module_info.loader.exec_module(train_nnue)

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAILED:", what, flush=True)


def plain_features(r):
    """One record decoded square by square, as the record format reads."""
    white, black, n = [], [], 0
    for sq in range(64):
        if int(r["occupied"]) >> sq & 1:
            code = int(r["pieces"][n // 2]) >> (4 * (n % 2)) & 15
            white.append(code * 64 + sq)
            black.append(((code + 6) % 12) * 64 + (sq ^ 56))
            n += 1
    pad = [train_nnue.PAD] * (32 - n)
    return white + pad, black + pad


def engine_values(engine, net, fens):
    """The engine's network value of each FEN in engine units, side to move's view."""
    lines = ["setoption name Use Neural Evaluation value true", f"setoption name Neural Evaluation File value {net}"]
    for fen in fens:
        lines += [f"position fen {fen}", "eval"]
    out = subprocess.run([engine], input="\n".join(lines + ["quit"]) + "\n", capture_output=True, text=True,
                         timeout=120).stdout
    check("Invalid network file" not in out, "the engine loads the trained file: " + out)
    values = [float(l.split(":")[1]) for l in out.splitlines() if l.startswith("Neural evaluation:")]
    # "eval" prints pawns (198 engine units) from White's point of view; the
    # reference is the side to move's, in engine units.
    return [v * 198 * (1 if fen.split()[1] == "w" else -1) for v, fen in zip(values, fens)]


def main():
    engine, test_data = sys.argv[1], sys.argv[2]
    openings = os.path.join(test_data, "openings", "openings-8ply.epd")
    with tempfile.TemporaryDirectory() as tmp:
        data = os.path.join(tmp, "data.bin")
        subprocess.run([engine, "datagen", "8", "300", "7", openings, data], check=True, capture_output=True,
                       timeout=600)
        rec = np.fromfile(data, dtype=train_nnue.RECORD)
        check(len(rec) > 50, f"datagen wrote {len(rec)} records")

        w, b = train_nnue.features(rec)
        plain = [plain_features(r) for r in rec]
        check((w == np.array([p[0] for p in plain])).all() and (b == np.array([p[1] for p in plain])).all(),
              "vectorised features equal the plain decoding")
        # Game boundaries: the ply falls or repeats, or the result changes.
        toy = np.zeros(7, dtype=train_nnue.RECORD)
        toy["ply"] = [0, 3, 5, 2, 4, 4, 9]
        toy["result"] = [1, 1, 1, 1, 1, 1, 0]
        check(train_nnue.game_ids(toy).tolist() == [0, 0, 0, 1, 1, 2, 3], "game boundaries")

        net, ref, ckpt = (os.path.join(tmp, n) for n in ("net.nnue", "ref.txt", "ckpt.pt"))
        trainer = ["/usr/bin/python3", os.path.join(HERE, "..", "tools", "train_nnue.py"), "--out", net,
                   "--reference", ref, "--checkpoint", ckpt, "--batch", "64", "--threads", "2",
                   "--validation", "0.25", data]
        first = subprocess.run(trainer + ["--epochs", "1"], capture_output=True, text=True, timeout=600)
        check(first.returncode == 0, "first run: " + first.stderr)
        check("validation" in first.stdout, "a validation loss each epoch: " + first.stdout)
        again = subprocess.run(trainer + ["--epochs", "3"], capture_output=True, text=True, timeout=600)
        check(again.returncode == 0, "resumed run: " + again.stderr)
        check("resumed after epoch 1" in again.stdout and "epoch 1/3" not in again.stdout
              and "epoch 3/3" in again.stdout, "the second run resumes at epoch 2: " + again.stdout)

        # The reference's first three positions (full armies): there the
        # engine's value is the network's, not changed by a specialised
        # evaluation or a scale factor as later ones may be.
        fens, floats = [], []
        with open(ref) as f:
            for line in list(f)[:3]:
                value, fen = line.split(" ", 1)
                floats.append(float(value))
                fens.append(fen.strip())
        values = engine_values(engine, net, fens)
        check(len(values) == len(fens), f"{len(values)} values for {len(fens)} positions")
        for v, x, fen in zip(values, floats, fens):
            # eval prints hundredths of a pawn; quantisation adds a few units.
            check(abs(v - x) <= 25 + 0.02 * abs(x), f"engine {v:.1f} against trainer {x:.1f} at {fen}")
    if failures:
        sys.exit(1)
    print("trainer test passed")


if __name__ == "__main__":
    main()
