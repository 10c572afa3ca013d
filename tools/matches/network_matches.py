#!/usr/bin/env python3
"""Networks measured in games, in resumable chunks of 50.

Every Brunvolt side plays with 1 thread, 64 MB, no book and "Use Neural
Evaluation" on, its network given by "Neural Evaluation File" (NET and BASE
are network files or `builtin`, the binary's own). Openings come from
--openings (default: tests/data/openings/openings-8ply.epd) in order, a new
stretch of them per chunk, each played twice with the colours swapped;
several games at once (--concurrency, default 6: every game is 1 thread a
side). Kinds of match:

  versus NAME CHUNKS NET BASE   NET against BASE
  ethereal NAME CHUNKS NET      NET against /usr/games/ethereal-chess
                                (Debian's ethereal-chess; 1 thread, 64 MB,
                                MoveOverhead 10)
  scales NAME CHUNKS NET        NET rewritten at each of --scales (per mille,
                                default 800,1200), each against NET rewritten
                                at 1000; chunk by chunk, so the scales stay
                                level and meet the same openings. Against
                                1000 rather than a round robin: the question
                                is whether a scale beats the one in use, and
                                every game then answers it directly, where a
                                round robin spends a third of its games on
                                800 against 1200, which bear on it only
                                through a chain of two results
  summary [NAME ...]            per match: wins, losses, draws, score and Elo
                                with a 95 % error bar, the networks' SHA-256,
                                and the commands that played it

A run plays chunks 0 .. CHUNKS-1 of each match that are not complete yet, so
an interrupted run goes on where it stopped and a larger CHUNKS extends a
match. The match NAME lives in OUT/NAME (--out, which must be
given, outside any work tree): match.json (its recipe and commands), nets/ (the
network files played, copied or rewritten there, so a later change to the
source file cannot slip into a match), and one folder of chunks per pairing
(chunk-NN.pgn, complete once chunk-NN.done exists). Going on with another
recipe (engine binary, networks, time control, games per chunk, openings)
is refused: give the match another NAME.

For `builtin` the scale series starts from net/brunvolt.nnue beside this
tool, after checking that the engine's built-in network searches the same
nodes as that file.
"""

import argparse
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "lib"))
import match_chunks  # noqa: E402  (tools/lib)
import nnue_file  # noqa: E402

BUILTIN = "builtin"
REFERENCE_SCALE = nnue_file.SCALE_UNIT


def sha256(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def bench_nodes(engine, evaluation):
    """Nodes of a short fixed-depth bench with this evaluation, or None when
    the engine refuses it (a network file it cannot use)."""
    run = subprocess.run([engine, "bench", "16", "1", "6", "default", "depth", evaluation], capture_output=True,
                         text=True)
    found = re.findall(r"Nodes searched\s*:\s*(\d+)", run.stderr)
    return int(found[-1]) if run.returncode == 0 and found else None


def brunvolt_side(engine, name, tc, network):
    side = ["-engine", f"cmd={engine}", f"name={name}", f"tc={tc}", "option.Threads=1", "option.Hash=64",
            "option.OwnBook=false", "option.Use Neural Evaluation=true"]
    if network:
        side.append(f"option.Neural Evaluation File={network}")
    return side


def ethereal_side(ethereal, name, tc, threads=1):
    return ["-engine", f"cmd={ethereal}", f"name={name}", f"tc={tc}", f"option.Threads={threads}", "option.Hash=64",
            "option.MoveOverhead=10"]


def plan(args, match):
    """The recipe, the network files to place in nets/ (name: bytes) and the
    pairings (folder name, first side, second side)."""
    recipe = {"kind": args.kind, "engine": sha256(args.engine), "tc": args.tc,
              "games_per_chunk": args.games_per_chunk, "openings": sha256(args.openings)}
    nets, networks = {}, {}
    nets_dir = os.path.join(match, "nets")

    def network(label, source):
        """The path a side's "Neural Evaluation File" gets ("" = built-in)."""
        if source == BUILTIN:
            networks[label] = BUILTIN
            return ""
        nets[f"{label}.nnue"] = nnue_file.read_intact(source)
        networks[label] = hashlib.sha256(nets[f"{label}.nnue"]).hexdigest()
        return os.path.join(nets_dir, f"{label}.nnue")

    side = lambda prefix, label, path: brunvolt_side(args.engine, f"{prefix}-{label}", args.tc, path)
    if args.kind == "versus":
        pairings = [("net-vs-base", side("A", "net", network("net", args.net)),
                     side("B", "base", network("base", args.base)))]
    elif args.kind == "ethereal":
        recipe["ethereal"] = sha256(args.ethereal)
        pairings = [("net-vs-ethereal", side("A", "net", network("net", args.net)),
                     ethereal_side(args.ethereal, "B-ethereal", args.tc))]
    else:
        source = args.net
        if source == BUILTIN:
            source = os.path.join(HERE, "..", "..", "net", "brunvolt.nnue")
            if bench_nodes(args.engine, "neural") != bench_nodes(args.engine, source):
                sys.exit(f"{source} is not {args.engine}'s built-in network: give the network file")
        data = nnue_file.read_intact(source)
        networks["net"] = hashlib.sha256(data).hexdigest()
        recipe["scales"] = args.scales
        for scale in [REFERENCE_SCALE] + args.scales:
            nets[f"scale-{scale}.nnue"] = nnue_file.with_scale(data, scale)
        reference = os.path.join(nets_dir, f"scale-{REFERENCE_SCALE}.nnue")
        pairings = [(f"scale-{s}-vs-{REFERENCE_SCALE}",
                     side("A", f"scale{s}", os.path.join(nets_dir, f"scale-{s}.nnue")),
                     side("B", f"scale{REFERENCE_SCALE}", reference)) for s in args.scales]
    recipe["networks"] = networks
    return recipe, nets, pairings


def run(args):
    match = os.path.join(args.out, args.name)
    recipe, nets, pairings = plan(args, match)
    record_path = os.path.join(match, "match.json")
    command = f"cd {shlex.quote(os.getcwd())} && {shlex.join(sys.argv)}"
    if os.path.exists(record_path):
        record = json.load(open(record_path))
        if record["recipe"] != recipe:
            changed = [f"{key} {record['recipe'].get(key)}, now {recipe.get(key)}"
                       for key in sorted(set(recipe) | set(record["recipe"])) if recipe.get(key) != record["recipe"].get(key)]
            sys.exit(f"{match} was played with another recipe ({'; '.join(changed)}): give the match another NAME")
    else:
        record = {"recipe": recipe, "commands": []}
    os.makedirs(os.path.join(match, "nets"), exist_ok=True)
    for name, data in nets.items():
        path = os.path.join(match, "nets", name)
        with open(path, "wb") as f:
            f.write(data)
        # The engine's own word: a file it refused would leave a side on the built-in network.
        if bench_nodes(args.engine, path) is None:
            sys.exit(f"{args.engine} cannot use {path}")
    if command not in record["commands"]:
        record["commands"].append(command)
    with open(record_path, "w") as f:
        json.dump(record, f, indent=1)

    env = dict(os.environ)
    for index in range(args.chunks):
        for folder, first, second in pairings:
            match_chunks.play_missing_chunks(
                os.path.join(match, folder), index + 1,
                lambda i: match_chunks.play_chunk(args.fastchess, [first, second], os.path.join(match, folder), i,
                                                  args.games_per_chunk, args.openings, args.concurrency, env))
    summary(args.out, [args.name])


def summary(out, names):
    for name in names or sorted(os.listdir(out)):
        match = os.path.join(out, name)
        record_path = os.path.join(match, "match.json")
        if not os.path.exists(record_path):
            continue
        record = json.load(open(record_path))
        recipe = record["recipe"]
        print(f"{name} ({recipe['kind']}, {recipe['tc']}; networks: "
              + ", ".join(f"{label} {sha[:16]}" for label, sha in recipe["networks"].items()) + ")")
        for folder in sorted(os.listdir(match)):
            if os.path.isdir(os.path.join(match, folder)) and folder != "nets":
                print(f"  {folder}: {match_chunks.folder_summary(os.path.join(match, folder))}")
        for command in record["commands"]:
            print(f"  command: {command}")


def scale_list(text):
    try:
        scales = [int(x) for x in text.split(",")]
    except ValueError:
        raise argparse.ArgumentTypeError(f"{text}: per mille values separated by commas")
    if any(not 1 <= s <= nnue_file.MAX_SCALE or s == REFERENCE_SCALE for s in scales) or len(set(scales)) != len(scales):
        raise argparse.ArgumentTypeError(f"{text}: distinct scales from 1 to {nnue_file.MAX_SCALE}, "
                                         f"not {REFERENCE_SCALE} (each plays against it)")
    return scales


def main():
    common = argparse.ArgumentParser(add_help=False)
    common.add_argument("--out", required=True, help="folder of the matches (outside the work tree)")
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    kinds = parser.add_subparsers(dest="kind", required=True)
    playing = argparse.ArgumentParser(add_help=False, parents=[common])
    playing.add_argument("name", metavar="NAME")
    playing.add_argument("chunks", metavar="CHUNKS", type=int)
    playing.add_argument("net", metavar="NET")
    playing.add_argument("--engine", default=os.path.join(HERE, "..", "..", "build", "release", "brunvolt"))
    playing.add_argument("--tc", default="10+0.1")
    playing.add_argument("--concurrency", type=int, default=6)
    playing.add_argument("--games-per-chunk", type=int, default=50, help="even")
    playing.add_argument("--fastchess", required=True, help="the fastchess match manager (https://github.com/Disservin/fastchess)")
    playing.add_argument("--openings", default=os.path.join(HERE, "..", "..", "tests", "data", "openings", "openings-8ply.epd"))
    kinds.add_parser("versus", parents=[playing]).add_argument("base", metavar="BASE")
    kinds.add_parser("ethereal", parents=[playing]).add_argument("--ethereal", default="/usr/games/ethereal-chess")
    kinds.add_parser("scales", parents=[playing]).add_argument("--scales", type=scale_list, default=[800, 1200])
    kinds.add_parser("summary", parents=[common]).add_argument("names", metavar="NAME", nargs="*")
    args = parser.parse_args()

    args.out = os.path.abspath(args.out)
    if args.kind == "summary":
        if not os.path.isdir(args.out):
            sys.exit(f"--out {args.out}: no such folder")
        summary(args.out, args.names)
        return
    if not re.fullmatch(r"[A-Za-z0-9][A-Za-z0-9._-]*", args.name):
        sys.exit(f"NAME {args.name}: letters, digits, '.', '_' and '-'")
    if args.games_per_chunk < 2 or args.games_per_chunk % 2 or args.chunks < 1 or args.concurrency < 1:
        sys.exit("--games-per-chunk must be even, CHUNKS and --concurrency at least 1")
    for attr in ("engine", "openings", "fastchess") + (("ethereal",) if args.kind == "ethereal" else ()):
        setattr(args, attr, os.path.abspath(getattr(args, attr)))
        if not os.path.isfile(getattr(args, attr)):
            sys.exit(f"{getattr(args, attr)}: no such file")
    existing = args.out
    while not os.path.isdir(existing):
        existing = os.path.dirname(existing)
    work_tree = subprocess.run(["git", "-C", existing, "rev-parse", "--show-toplevel"], capture_output=True,
                               text=True)
    if work_tree.returncode == 0:
        sys.exit(f"--out {args.out} is inside the work tree {work_tree.stdout.strip()}: games stay outside")
    run(args)


if __name__ == "__main__":
    main()
