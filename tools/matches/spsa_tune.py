#!/usr/bin/env python3
"""SPSA tuning of the network's search record (the tuning build's options).

Each step k perturbs every parameter at once by +-c_k (a random sign per
parameter), plays a batch of game pairs, engine(theta+) against
engine(theta-), one opening per pair with the colours swapped, and moves
theta along the signs by r_k * c_k * (wins - losses) of theta+, where
r_k = a_k / c_k^2. The schedules decay as the testing frameworks set them:

    c_k = c / (k + 1)^gamma,        c = c_end * N^gamma
    a_k = a / (k + 1 + A)^alpha,    a = r_end * c_end^2 * (A + N)^alpha

for a run of N steps with A = N / 10, so that c and r reach c_end and
r_end at the last step. c_end is per parameter (a twentieth of its range
unless given); values go to the engine rounded and kept in their range.

The run lives in the folder given (outside the tree): state.json holds the
settings, the step reached, theta and a log line per finished step, and is
rewritten after each step. A run started again goes on from its last
finished step; with other settings it refuses to start.

--confirm GAMES plays the confirming match instead of tuning: the run's
theta, rounded, against its start values, GAMES games (a multiple of 50) in
resumable chunks of 50 on other openings (lines 151-300 unless given), at
the run's time control and hash, with the same engine. It lives in
FOLDER/confirm-step<step>-lines<first>-<last>, so a run that goes on gets a
new match; a folder begun with another recipe is refused.

Usage:
  tools/matches/spsa_tune.py --engine build/tuning/brunvolt --fastchess PATH/fastchess \\
      --openings tests/data/openings/openings-8ply.epd --folder /somewhere/spsa-run \\
      [--steps-total 2500] [--games-per-step 8] [--tc 5+0.05] [--params A,B,...] [--concurrency 8]
      [--stop-after K] [--confirm 400 [--first-line 151 --last-line 300]]
"""
import argparse
import hashlib
import json
import os
import random
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "lib"))
import match_chunks  # noqa: E402  (tools/lib)

FIELDS_SOURCE = os.path.join(HERE, "..", "..", "src", "search", "search_constants.cpp")
STATE = "state.json"


def record_field_names(source=FIELDS_SOURCE):
    """The record's option names, in the order the engine lists them."""
    with open(source) as f:
        return re.findall(r'\{"([A-Za-z]+)", &SearchConstants::', f.read())


def engine_spin_options(engine):
    """{name: (default, min, max)} of the engine's spin options."""
    out = subprocess.run([engine], input="uci\nquit\n", capture_output=True, text=True, check=True).stdout
    spins = {}
    for m in re.finditer(r"^option name (.+?) type spin default (-?\d+) min (-?\d+) max (-?\d+)$", out, re.M):
        spins[m.group(1)] = tuple(int(g) for g in m.group(2, 3, 4))
    return spins


def file_digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def schedule(settings, k):
    """(c_k per parameter, r_k per parameter) of step k (from 0)."""
    n, big_a = settings["steps_total"], settings["A"]
    alpha, gamma = settings["alpha"], settings["gamma"]
    cs, rs = {}, {}
    for name, p in settings["params"].items():
        c = p["c_end"] * n ** gamma
        a = p["r_end"] * p["c_end"] ** 2 * (big_a + n) ** alpha
        c_k = c / (k + 1) ** gamma
        a_k = a / (k + 1 + big_a) ** alpha
        cs[name], rs[name] = c_k, a_k / c_k ** 2
    return cs, rs


def flips_of_step(settings, k):
    """The signs of step k: the same on every resume."""
    rng = random.Random(f"{settings['seed']}:{k}")
    return {name: rng.choice((-1, 1)) for name in settings["params"]}


def clamp(v, p):
    return min(max(v, p["min"]), p["max"])


def perturbed(settings, theta, k):
    """(flips, theta+ values, theta- values) for the engine, rounded into range."""
    cs, _ = schedule(settings, k)
    flips = flips_of_step(settings, k)
    plus, minus = {}, {}
    for name, p in settings["params"].items():
        plus[name] = int(round(clamp(theta[name] + cs[name] * flips[name], p)))
        minus[name] = int(round(clamp(theta[name] - cs[name] * flips[name], p)))
    return flips, plus, minus


def updated_theta(settings, theta, k, flips, wins, losses):
    """theta after step k with theta+ scoring wins - losses against theta-."""
    cs, rs = schedule(settings, k)
    result = wins - losses
    return {name: clamp(theta[name] + rs[name] * cs[name] * result * flips[name], p)
            for name, p in settings["params"].items()}


def write_state(folder, state):
    tmp = os.path.join(folder, STATE + ".tmp")
    with open(tmp, "w") as f:
        json.dump(state, f, indent=1, sort_keys=True)
        f.flush()
        os.fsync(f.fileno())
    os.replace(tmp, os.path.join(folder, STATE))  # a stop mid-write leaves the last step's state


def load_or_start(folder, settings):
    """The run's state: a new one, or the saved one if its settings are these."""
    path = os.path.join(folder, STATE)
    if os.path.exists(path):
        with open(path) as f:
            state = json.load(f)
        if state["settings"] != settings:
            differ = sorted(k for k in set(settings) | set(state["settings"])
                            if settings.get(k) != state["settings"].get(k))
            sys.exit(f"{path} was started with other settings ({', '.join(differ)}); "
                     "resume with the same ones or use another folder")
        return state
    os.makedirs(folder, exist_ok=True)
    state = {"settings": settings, "step": 0,
             "theta": {name: float(p["start"]) for name, p in settings["params"].items()}, "log": []}
    write_state(folder, state)
    return state


def run(folder, settings, play_games, stop_after=None, report=print):
    """Plays the steps not yet finished (at most stop_after of them).
    play_games(k, plus, minus) -> (wins, losses, draws) of theta+."""
    state = load_or_start(folder, settings)
    done = 0
    while state["step"] < settings["steps_total"] and (stop_after is None or done < stop_after):
        k = state["step"]
        flips, plus, minus = perturbed(settings, state["theta"], k)
        wins, losses, draws = play_games(k, plus, minus)
        state["theta"] = updated_theta(settings, state["theta"], k, flips, wins, losses)
        state["log"].append({"step": k, "flips": flips, "plus": plus, "minus": minus,
                             "wins": wins, "losses": losses, "draws": draws, "theta": state["theta"]})
        state["step"] = k + 1
        write_state(folder, state)
        done += 1
        report(f"step {k + 1}/{settings['steps_total']}: theta+ +{wins} -{losses} ={draws}; " +
               " ".join(f"{n}={v:.2f}" for n, v in state["theta"].items()), flush=True)
    return state


# ---------------------------------------------------------------- games


def tuning_openings(folder, openings, first, last):
    """Lines first..last of the openings file, as a file in the run's folder."""
    with open(openings) as f:
        lines = [line for line in f if line.strip()][first - 1:last]
    path = os.path.join(folder, f"openings-{first}-{last}.epd")
    with open(path, "w") as f:
        f.writelines(lines)
    return path, len(lines)


def engine_side(engine, settings, name, values):
    """fastchess's arguments for one side: the record's fields set to values."""
    return ["-engine", f"cmd={os.path.abspath(engine)}", f"name={name}", f"tc={settings['tc']}",
            "option.Threads=1", f"option.Hash={settings['hash']}", "option.OwnBook=false",
            "option.Use Neural Evaluation=true", *[f"option.{n}={v}" for n, v in values.items()]]


def fastchess_games(args, settings, folder, openings_file):
    """Step k's games: a match folder of one chunk (tools/lib/match_chunks.py),
    whose index k picks the step's stretch of the tuning openings."""
    def side(name, values):
        return engine_side(args.engine, settings, name, values)

    def play(k, plus, minus):
        step_folder = os.path.join(folder, f"step-{k:05d}")
        os.makedirs(step_folder, exist_ok=True)
        match_chunks.play_chunk(args.fastchess, [side("A-plus", plus), side("B-minus", minus)], step_folder, k,
                                settings["games_per_step"], openings_file, args.concurrency)
        w, l, d = match_chunks.results(step_folder)
        if w + l + d != settings["games_per_step"]:
            sys.exit(f"step {k}: {w + l + d} games finished of {settings['games_per_step']}")
        return w, l, d

    return play


# ---------------------------------------------------------------- the confirming match

CONFIRM_CHUNK = 50


def confirm_recipe(state, openings, lines, games):
    """What the confirming match plays: the run's theta rounded (A) against
    its start values (B), with the run's engine, time control and hash."""
    s = state["settings"]
    return {"engine_sha256": s["engine_sha256"], "step": state["step"],
            "tuned": {n: int(round(v)) for n, v in state["theta"].items()},
            "untuned": {n: p["start"] for n, p in s["params"].items()}, "tc": s["tc"], "hash": s["hash"],
            "openings": openings, "opening_lines": lines, "games": games, "games_per_chunk": CONFIRM_CHUNK}


def confirm_folder(run_folder, recipe):
    first, last = recipe["opening_lines"]
    return os.path.join(run_folder, f"confirm-step{recipe['step']}-lines{first}-{last}")


def confirm(folder, recipe, play):
    """Plays the confirming match's chunks not yet complete (play(index) plays
    one) and returns (wins, losses, draws) of the tuned values. A folder begun
    with another recipe is refused before any game."""
    match_chunks.keep_recipe(folder, recipe, "use another folder")
    match_chunks.play_missing_chunks(folder, recipe["games"] // CONFIRM_CHUNK, play)
    return match_chunks.results(folder)


def fastchess_confirm(args, settings, recipe, folder, openings_file):
    def play(index):
        engines = [engine_side(args.engine, settings, "A-tuned", recipe["tuned"]),
                   engine_side(args.engine, settings, "B-untuned", recipe["untuned"])]
        match_chunks.play_chunk(args.fastchess, engines, folder, index, CONFIRM_CHUNK, openings_file,
                                args.concurrency)
    return play


def run_confirm(args, folder):
    path = os.path.join(folder, STATE)
    if not os.path.exists(path):
        sys.exit(f"{path}: no tuning run to confirm")
    with open(path) as f:
        state = json.load(f)
    settings = state["settings"]
    if file_digest(args.engine) != settings["engine_sha256"]:
        sys.exit(f"{args.engine} is not the engine the run tuned (SHA-256 {settings['engine_sha256'][:16]}...)")
    first, last = args.first_line or 151, args.last_line or 300
    openings_file, _ = tuning_openings(folder, args.openings, first, last)
    recipe = confirm_recipe(state, os.path.abspath(args.openings), [first, last], args.confirm)
    match = confirm_folder(folder, recipe)
    confirm(match, recipe, fastchess_confirm(args, settings, recipe, match, openings_file))
    print(f"tuned (step {state['step']}) against untuned: {match_chunks.folder_summary(match)}")


def make_settings(args, spins, opening_count):
    names = args.params.split(",") if args.params else record_field_names()
    params = {}
    for name in names:
        if name not in spins:
            sys.exit(f"{args.engine} lists no spin option {name}: is it the tuning build (-DBRUNVOLT_TUNING=ON)?")
        default, lo, hi = spins[name]
        params[name] = {"start": default, "min": lo, "max": hi,
                        "c_end": args.c_end.get(name, max((hi - lo) / 20, 1.0)), "r_end": args.r_end}
    return {"engine_sha256": file_digest(args.engine), "params": params, "steps_total": args.steps_total,
            "A": args.steps_total / 10, "alpha": 0.602, "gamma": 0.101, "seed": args.seed,
            "games_per_step": args.games_per_step, "tc": args.tc, "hash": args.hash,
            "openings": os.path.abspath(args.openings), "opening_lines": [args.first_line, args.last_line],
            "opening_count": opening_count}


def c_end_pairs(text):
    out = {}
    for item in filter(None, text.split(",")):
        name, _, value = item.partition("=")
        out[name] = float(value)
    return out


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--engine", required=True, help="the tuning build's brunvolt")
    parser.add_argument("--fastchess", required=True,
                        help="the fastchess match manager (https://github.com/Disservin/fastchess)")
    parser.add_argument("--openings", required=True, help="EPD file; lines --first-line..--last-line are used")
    parser.add_argument("--folder", required=True, help="the run's state, games and logs (outside the tree)")
    parser.add_argument("--first-line", type=int, help="default 1 (151 with --confirm)")
    parser.add_argument("--last-line", type=int, help="default 150 (300 with --confirm)")
    parser.add_argument("--steps-total", type=int, default=2500, help="N: the run's steps (games: N * games per step)")
    parser.add_argument("--games-per-step", type=int, default=8)
    parser.add_argument("--tc", default="5+0.05")
    parser.add_argument("--hash", type=int, default=64)
    parser.add_argument("--params", default="", help="comma-separated option names (default: the whole record)")
    parser.add_argument("--c-end", type=c_end_pairs, default={}, help="NAME=VALUE,... (default: range / 20)")
    parser.add_argument("--r-end", type=float, default=0.002)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--concurrency", type=int, default=1, help="games at once (not a setting of the run)")
    parser.add_argument("--stop-after", type=int, help="play at most this many steps now")
    parser.add_argument("--confirm", type=int, metavar="GAMES",
                        help="play the confirming match of the run's theta against its start values")
    args = parser.parse_args(argv)
    if args.games_per_step < 2 or args.games_per_step % 2:
        parser.error("--games-per-step must be even: games come in colour-swapped pairs")
    if args.confirm is not None and (args.confirm <= 0 or args.confirm % CONFIRM_CHUNK):
        parser.error(f"--confirm must be a positive multiple of {CONFIRM_CHUNK}")

    args.fastchess = os.path.abspath(args.fastchess)  # fastchess runs in the step's folder
    folder = os.path.realpath(args.folder)
    top = subprocess.run(["git", "-C", HERE, "rev-parse", "--show-toplevel"], capture_output=True, text=True).stdout.strip()
    if top and (folder + os.sep).startswith(os.path.realpath(top) + os.sep):
        sys.exit(f"{folder} is inside the work tree {top}: keep the run's files outside it")
    if args.confirm:
        run_confirm(args, folder)
        return
    args.first_line, args.last_line = args.first_line or 1, args.last_line or 150
    os.makedirs(folder, exist_ok=True)
    openings_file, count = tuning_openings(folder, args.openings, args.first_line, args.last_line)
    settings = make_settings(args, engine_spin_options(args.engine), count)
    state = run(folder, settings, fastchess_games(args, settings, folder, openings_file), args.stop_after)
    print("theta (rounded): " + " ".join(f"{n}={round(v)}" for n, v in state["theta"].items()))


if __name__ == "__main__":
    main()
