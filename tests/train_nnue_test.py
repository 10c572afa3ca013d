#!/usr/bin/python3
"""The trainer end to end on a few games of the built engine: its vectorised
features (plain and king-bucketed, mirrored or not) equal a plain decoding
of each record, held-out games are whole, training resumes from its
checkpoint (also from one taken within an epoch, to the same bytes) and
refuses one of another shape, its loss plot covers the epochs before a
resume too (and without matplotlib the run says so once and trains on), the
file it writes (4 king
buckets, mirrored, squared activation, an output scale, the last epoch
quantisation-aware) loads in the engine, whose values equal the trainer's
output up to the final rounding, and a version 2 file converts to the
committed version 3 one.

    tests/train_nnue_test.py ENGINE TEST_DATA_DIR

Exits 77 (skipped) without Debian's python3-torch and python3-numpy."""
import importlib.util
import os
import struct
import subprocess
import sys
import tempfile

try:
    import numpy as np
    import torch
except ImportError:
    print("numpy or torch missing: skipped")
    sys.exit(77)

HERE = os.path.dirname(os.path.abspath(__file__))
module_info = importlib.util.spec_from_file_location("train_nnue", os.path.join(HERE, "..", "tools", "network", "train_nnue.py"))
train_nnue = importlib.util.module_from_spec(module_info)
module_info.loader.exec_module(train_nnue)
import nnue_file  # noqa: E402  (the trainer put tools/lib on the path)
from script_checks import check, failures  # noqa: E402  (beside this script)


def plain_features(r):
    """One record decoded square by square, as the record format reads."""
    plain, n = [], 0
    for sq in range(64):
        if int(r["occupied"]) >> sq & 1:
            code = int(r["pieces"][n // 2]) >> (4 * (n % 2)) & 15
            plain.append(code * 64 + sq)
            n += 1
    return plain + [train_nnue.PLAIN_PAD] * (32 - n)


def plain_bucketed(plain, shape):
    """One position's two feature lists, square by square, from the rule:
    each side sees the board from its own side, mirrored left to right if
    its king stands on files e-h (with mirroring), in its king's bucket."""
    pieces = [(f // 64, f % 64) for f in plain if f != train_nnue.PLAIN_PAD]
    lists = []
    for colour in (0, 1):
        king = next(sq for code, sq in pieces if code == colour * 6 + 5)
        seen = king ^ (56 if colour else 0)
        mirror = shape.mirror and seen % 8 >= 4
        bucket = int(shape.kmap[seen])
        out = []
        for code, sq in pieces:
            s = sq ^ (56 if colour else 0)
            if mirror:
                s = (s // 8) * 8 + 7 - s % 8
            theirs = 0 if code // 6 == colour else 1
            out.append(bucket * 768 + theirs * 384 + (code % 6) * 64 + s)
        lists.append(out + [shape.pad] * (32 - len(out)))
    return lists


def epoch_losses(out):
    """The (epoch, training, held-out loss) of each "epoch" line a run printed, as printed."""
    rows = []
    for line in out.splitlines():
        words = line.split()
        if words[:1] == ["epoch"]:
            rows.append((words[1].split("/")[0], words[words.index("train") + 1],
                         words[words.index("validation") + 1]))
    return rows


def plotted_losses(stem):
    """The rows of STEM-loss.tsv, the numbers the plot is drawn from (None without the file)."""
    if not os.path.exists(stem + "-loss.tsv"):
        return None
    with open(stem + "-loss.tsv") as f:
        return [tuple(line.split()) for line in f.read().splitlines()[1:]]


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


def check_fused_step(rec):
    """The trainer's compiled step gives the loss and gradients of the tensor
    code's forward and backward pass, with both activations, float and
    quantised, and the same bytes at any number of threads. The weights lie
    on the file's grid with sums that never fall on the clip's bounds, where
    the two codes' float rounding could each go its own way."""
    for activation in ("crelu", "screlu"):
        shape = train_nnue.Shape(128, train_nnue.king_map("4"), True, activation)
        torch.manual_seed(11)
        net = train_nnue.Network(shape)
        with torch.no_grad():
            net.ft.weight.copy_(4 * torch.randint(-6, 7, net.ft.weight.shape) / 255.0)
            net.ft.weight[shape.pad].zero_()
            net.ft_bias.copy_((4 * torch.randint(0, 40, net.ft_bias.shape) + 2) / 255.0)
            net.out.bias.normal_(0.0, 0.1)
        batch = train_nnue.batch_of(train_nnue.prepare(rec), np.arange(len(rec)), shape)
        params = (net.ft.weight, net.ft_bias, net.out.weight, net.out.bias)
        one, three = train_nnue.FusedStep(net, len(rec), 1), train_nnue.FusedStep(net, len(rec), 3)
        for quantised in (False, True):
            net.quantised = quantised
            what = f"{activation}, {'quantised' if quantised else 'float'}"
            fused = one(batch, 400.0, 0.75)
            grads = [p.grad.clone() for p in params]
            again = three(batch, 400.0, 0.75)
            check(again == fused and all(torch.equal(g, p.grad) for g, p in zip(grads, params)),
                  f"the step on 3 threads gives the bytes of 1 thread ({what})")
            for p in params:
                p.grad = None
            loss = train_nnue.loss_of(net, batch, 400.0, 0.75)
            loss.backward()
            check(abs(fused - float(loss)) < 1e-6 * float(loss), f"fused loss {fused} against {float(loss)} ({what})")
            net.ft.weight.grad[shape.pad] = 0  # the padding row, zeroed after every step anyway
            for name, g, p in zip(("transformer", "transformer's bias", "output", "output's bias"), grads, params):
                scale = float(p.grad.abs().max())
                check(scale > 0 and float((g - p.grad).abs().max()) < 1e-5 * scale,
                      f"fused gradient of the {name} ({what}): off by {float((g - p.grad).abs().max())} of {scale}")
            for p, g in zip(params, grads):
                p.grad = g


def main():
    engine, test_data = sys.argv[1], sys.argv[2]
    openings = os.path.join(test_data, "openings", "openings-8ply.epd")
    with tempfile.TemporaryDirectory() as tmp:
        data = os.path.join(tmp, "data.bin")
        subprocess.run([engine, "datagen", "8", "300", "7", openings, data], check=True, capture_output=True,
                       timeout=600)
        rec = np.fromfile(data, dtype=train_nnue.RECORD)
        check(len(rec) > 50, f"datagen wrote {len(rec)} records")

        plain = train_nnue.features(rec)
        check((plain == np.array([plain_features(r) for r in rec])).all(),
              "vectorised features equal the plain decoding")
        some = plain[::7]
        for shape in (train_nnue.Shape(64, train_nnue.king_map("16"), True),
                      train_nnue.Shape(64, train_nnue.king_map(",".join(str(i % 5) for i in range(64))), False)):
            w, b = train_nnue.bucketed(some, shape)
            expected = [plain_bucketed(p, shape) for p in some]
            check((w == np.array([e[0] for e in expected])).all() and (b == np.array([e[1] for e in expected])).all(),
                  f"bucketed features ({shape.buckets} buckets, mirror {shape.mirror}) equal the rule")
        # Game boundaries: the ply falls or repeats, or the result changes.
        toy = np.zeros(7, dtype=train_nnue.RECORD)
        toy["ply"] = [0, 3, 5, 2, 4, 4, 9]
        toy["result"] = [1, 1, 1, 1, 1, 1, 0]
        check(train_nnue.game_ids(toy).tolist() == [0, 0, 0, 1, 1, 2, 3], "game boundaries")

        check_fused_step(rec)

        net, ref, ckpt = (os.path.join(tmp, n) for n in ("net.nnue", "ref.txt", "ckpt.pt"))
        script = os.path.join(HERE, "..", "tools", "network", "train_nnue.py")
        trainer = ["/usr/bin/python3", script, "--out", net, "--reference", ref, "--checkpoint", ckpt,
                   "--batch", "64", "--threads", "2", "--validation", "0.25", "--buckets", "4", "--king-mirror", "1",
                   "--activation", "screlu", "--hidden", "64", "--scale", "2000", "--qat-epochs", "1", data]
        first = subprocess.run(trainer + ["--epochs", "1"], capture_output=True, text=True, timeout=600)
        check(first.returncode == 0, "first run: " + first.stderr)
        check("validation" in first.stdout, "a validation loss each epoch: " + first.stdout)
        again = subprocess.run(trainer + ["--epochs", "3"], capture_output=True, text=True, timeout=600)
        check(again.returncode == 0, "resumed run: " + again.stderr)
        check("resumed after epoch 1" in again.stdout and "epoch 1/3" not in again.stdout
              and "epoch 3/3" in again.stdout, "the second run resumes at epoch 2: " + again.stdout)
        # The plot of the resumed run has the first run's epoch too.
        stem = os.path.join(tmp, "ckpt")
        printed = epoch_losses(first.stdout) + epoch_losses(again.stdout)
        check(len(printed) == 3 and plotted_losses(stem) == printed,
              f"the plot's losses {plotted_losses(stem)} are those printed {printed}")
        try:
            import matplotlib  # noqa: F401
            with open(stem + "-loss.png", "rb") as f:
                check(f.read(8) == b"\x89PNG\r\n\x1a\n", "the loss plot is a PNG file")
        except ImportError:
            print("matplotlib missing: the loss plot's file not checked")
        other = subprocess.run([x if x != "screlu" else "crelu" for x in trainer] + ["--epochs", "4"],
                               capture_output=True, text=True, timeout=600)
        check(other.returncode != 0 and "another network shape" in other.stderr,
              "a checkpoint of another shape is refused: " + other.stderr)

        # A run killed part way through an epoch resumes from its last
        # checkpoint within the epoch and ends with the bytes of a run never
        # stopped: batches of 8, saved every 3, killed in epoch 1 after batch
        # 5 (resumed after batch 3), then in epoch 2 after batch 4.
        def run(name, *extra, env=None):
            return subprocess.run(["/usr/bin/python3", script, "--out", os.path.join(tmp, name + ".nnue"),
                                   "--checkpoint", os.path.join(tmp, name + ".pt"), "--batch", "8", "--threads", "1",
                                   "--validation", "0.25", "--hidden", "64", "--epochs", "2", "--checkpoint-every",
                                   "3", data, *extra], capture_output=True, text=True, timeout=600, env=env)
        # Run as if matplotlib were missing: it trains on, to the bytes of the
        # resumed run below, and says so once in its two epochs.
        hidden = os.path.join(tmp, "no-matplotlib", "matplotlib")
        os.makedirs(hidden)
        with open(os.path.join(hidden, "__init__.py"), "w") as f:
            f.write("raise ImportError('not here')\n")
        whole = run("whole", env=dict(os.environ, PYTHONPATH=os.path.dirname(hidden)))
        check(whole.returncode == 0, "uninterrupted run: " + whole.stderr)
        check(whole.stderr.count("no loss plot") == 1 and "matplotlib" in whole.stderr
              and not os.path.exists(os.path.join(tmp, "whole-loss.png")),
              "without matplotlib, one line says so: " + whole.stderr)
        n_batches = int(whole.stdout.split(" training positions")[0].split()[-1]) // 8
        check(n_batches >= 6, f"{n_batches} batches an epoch")
        killed = run("broken", "--stop-after-batches", "5")
        check("stopped in epoch 1 after batch 5" in killed.stdout and not os.path.exists(
            os.path.join(tmp, "broken.nnue")), "the run stops after 5 batches: " + killed.stdout + killed.stderr)
        other = run("broken", "--batch", "16")
        check(other.returncode != 0 and "batch" in other.stderr,
              "a checkpoint within an epoch is refused with another batch size: " + other.stderr)
        again = run("broken", "--stop-after-batches", str(n_batches - 3 + 4))
        check("resumed in epoch 1 after batch 3" in again.stdout and "stopped in epoch 2 after batch 4" in again.stdout,
              "resumed after batch 3, stopped in epoch 2: " + again.stdout + again.stderr)
        last = run("broken")
        check("resumed in epoch 2 after batch 3" in last.stdout and last.returncode == 0,
              "resumed in epoch 2: " + last.stdout + last.stderr)
        files = [os.path.join(tmp, n + ".nnue") for n in ("whole", "broken")]
        if all(os.path.exists(f) for f in files):
            check(open(files[0], "rb").read() == open(files[1], "rb").read(),
                  "the resumed run writes the uninterrupted run's file")

        def losses(out):
            return [l.rsplit(" seconds", 1)[0] for l in out.splitlines() if l.startswith("epoch ")]
        check(losses(whole.stdout)[1:] == losses(last.stdout),
              "the last epoch's losses (the training loss over the whole epoch) are the same: "
              + whole.stdout + last.stdout)
        # Stopped twice within an epoch, the run's plot still has both epochs.
        check(plotted_losses(os.path.join(tmp, "broken")) == epoch_losses(whole.stdout),
              f"the resumed run plots {plotted_losses(os.path.join(tmp, 'broken'))}, "
              f"the uninterrupted one printed {epoch_losses(whole.stdout)}")
        # A checkpoint from before the plot (no losses in it) resumes; its plot
        # begins with the resumed epoch.
        state = torch.load(os.path.join(tmp, "whole.pt"))
        del state["losses"]
        torch.save(state, os.path.join(tmp, "old.pt"))
        old = run("old", "--epochs", "3")
        check(old.returncode == 0 and "resumed after epoch 2" in old.stdout, "an old checkpoint resumes: " + old.stderr)
        plotted = plotted_losses(os.path.join(tmp, "old"))
        check(plotted == epoch_losses(old.stdout) and len(plotted) == 1, f"an old checkpoint's plot: {plotted}")
        with open(net, "rb") as f:
            header = f.read(36)
        check(header[4:36] == struct.pack("<8I", 3, 768, 4, 1, 64, 1, 8, 2000), "the file's header")

        # The checkpoint alone, without data, gives the same file and reference.
        exported, exported_ref = os.path.join(tmp, "exported.nnue"), os.path.join(tmp, "exported.txt")
        exp = subprocess.run(["/usr/bin/python3", script, "--export", "--checkpoint", ckpt, "--out", exported,
                              "--reference", exported_ref, "--scale", "2000", "--qat-epochs", "1"],
                             capture_output=True, text=True, timeout=600)
        check(exp.returncode == 0 and "network of epoch 3" in exp.stdout, "export: " + exp.stdout + exp.stderr)
        if exp.returncode == 0:
            check(open(exported, "rb").read() == open(net, "rb").read(), "the exported file is the trained one")
            check(open(exported_ref).read() == open(ref).read(), "the exported reference is the trained one")
        # Fewer positions than one batch would leave the network untrained.
        small = subprocess.run(["/usr/bin/python3", script, "--out", os.path.join(tmp, "small.nnue"), "--batch",
                                "1000000", "--epochs", "1", data], capture_output=True, text=True, timeout=600)
        check(small.returncode != 0 and "fewer than one batch" in small.stderr
              and not os.path.exists(os.path.join(tmp, "small.nnue")), "less than a batch is refused: " + small.stderr)
        missing = subprocess.run(["/usr/bin/python3", script, "--export", "--checkpoint", os.path.join(tmp, "none"),
                                  "--out", exported], capture_output=True, text=True, timeout=600)
        check(missing.returncode != 0 and "--checkpoint" in missing.stderr, "export without a checkpoint: "
              + missing.stderr)

        # tools/network/network_loss.py reads the file back into the trainer's network:
        # at scale 1000 its loss on the data is the last checkpoint's, rounded
        # as in the last (quantised) epoch.
        state = torch.load(ckpt)
        s = state["shape"]
        trained = train_nnue.Network(train_nnue.Shape(s["hidden"], s["map"], s["mirror"], s["activation"]))
        trained.load_state_dict(state["net"])
        trained.quantised = True
        prepared = train_nnue.prepare(rec)
        with torch.no_grad():
            expected = float(train_nnue.loss_of(trained, train_nnue.batch_of(
                prepared, np.arange(len(rec)), trained.shape), 400.0, 0.75))
        unit = os.path.join(tmp, "unit.nnue")
        with open(net, "rb") as f, open(unit, "wb") as g:
            g.write(nnue_file.with_scale(f.read(), 1000))
        tool = os.path.join(HERE, "..", "tools", "network", "network_loss.py")
        out = subprocess.run(["/usr/bin/python3", tool, data, unit, net], capture_output=True, text=True,
                             timeout=600)
        lines = out.stdout.splitlines()
        check(out.returncode == 0 and len(lines) == 3, "network_loss.py: " + out.stdout + out.stderr)
        if len(lines) == 3:
            at_unit, at_double = float(lines[1].split()[0]), float(lines[2].split()[0])
            check(abs(at_unit - expected) < 2e-6, f"network_loss.py {at_unit} against the trainer's {expected:.6f}")
            check(abs(at_double - expected) > 1e-4, "the file's scale of 2000 changes the loss")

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
            # The last epoch trained on the weights and activations as the
            # engine has them, and the reference is that network's output:
            # only the engine's final division (under a unit) and eval's
            # hundredths of a pawn (about one unit) part them.
            check(abs(v - x) <= 2.5, f"engine {v:.1f} against trainer {x:.1f} at {fen}")
            print(f"engine {v:.1f} trainer {x:.1f}")
        # A network of the version 2 shape (one bucket, clipped ReLU), written as
        # a version 2 file, converts back to itself.
        plain_shape = train_nnue.Shape(256)
        torch.manual_seed(5)
        plain_file = os.path.join(tmp, "plain.nnue")
        train_nnue.write_network(plain_file, train_nnue.quantise(train_nnue.Network(plain_shape)), plain_shape)
        v3 = open(plain_file, "rb").read()
        body = b"BVNN" + struct.pack("<4I", 2, 768, 256, 8) + v3[100:-4]
        old, new = os.path.join(tmp, "v2.nnue"), os.path.join(tmp, "v3.nnue")
        with open(old, "wb") as f:
            f.write(body + struct.pack("<I", train_nnue.fnv1a(body)))
        subprocess.run(["/usr/bin/python3", script, "--convert", old, "--out", new], check=True, capture_output=True,
                       timeout=600)
        check(open(new, "rb").read() == v3, "a version 2 file converts to the version 3 one it came from")
    if failures:
        sys.exit(1)
    print("trainer test passed")


if __name__ == "__main__":
    main()
