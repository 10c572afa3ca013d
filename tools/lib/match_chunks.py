"""Matches with the fastchess match manager in resumable chunks, and their Elo.

A match is a folder of chunks: chunk-NN.pgn, complete once chunk-NN.done
exists; an unfinished chunk is played again from its start. Chunk NN plays
its games as pairs of one opening with the colours swapped, from a new
stretch of the openings file (taken in order, from the top again after the
end). The first engine's name begins with "A-": the figures are its."""
import json
import math
import os
import re
import subprocess
import sys


def chunk_file(folder, index, suffix):
    return os.path.join(folder, f"chunk-{index:02d}.{suffix}")


def opening_count(path):
    with open(path) as f:
        return sum(1 for line in f if line.strip())


def play_chunk(fastchess, engines, folder, index, games, openings, concurrency=1, env=None):
    """Plays chunk `index` of the match in `folder` between the two engines,
    each given as its fastchess arguments ("-engine", "cmd=...", ...)."""
    pgn = chunk_file(folder, index, "pgn")
    if os.path.exists(pgn):
        os.remove(pgn)  # an unfinished chunk is played again
    start = 1 + (index * games // 2) % opening_count(openings)
    command = [fastchess, *engines[0], *engines[1], "-each", "proto=uci",
               "-openings", f"file={openings}", "format=epd", "order=sequential", f"start={start}",
               "-rounds", str(games // 2), "-games", "2", "-repeat", "-concurrency", str(concurrency),
               "-pgnout", f"file={pgn}", "notation=uci"]
    print(" ".join(f"'{c}'" if " " in c else c for c in command), flush=True)
    with open(chunk_file(folder, index, "log"), "w") as log:
        # In the chunk's folder: fastchess leaves its config.json where it runs.
        status = subprocess.call(command, stdout=log, stderr=subprocess.STDOUT, cwd=folder, env=env)
    if status != 0:
        sys.exit(f"fastchess failed ({status}) in {folder} chunk {index}")
    open(chunk_file(folder, index, "done"), "w").close()


def keep_recipe(folder, recipe, hint):
    """Writes the match's recipe.json, or exits (saying hint) when the folder
    was begun with another recipe, or holds chunks but no recipe."""
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "recipe.json")
    if os.path.exists(path):
        with open(path) as f:
            theirs = json.load(f)
        changed = sorted(k for k in set(theirs) | set(recipe) if theirs.get(k) != recipe.get(k))
        if changed:
            sys.exit(f"{folder} was begun with another recipe ({', '.join(changed)}): {hint}")
    elif any(n.startswith("chunk-") for n in os.listdir(folder)):
        sys.exit(f"{folder} has chunks but no recipe.json: {hint}")
    else:
        with open(path, "w") as f:
            json.dump(recipe, f, indent=1, sort_keys=True)


def play_missing_chunks(folder, chunks, play):
    """Calls play(index) for each of the first `chunks` chunks not yet complete."""
    os.makedirs(folder, exist_ok=True)
    for index in range(chunks):
        if not os.path.exists(chunk_file(folder, index, "done")):
            play(index)
            print(f"{os.path.basename(folder)}: {folder_summary(folder)}", flush=True)


def finished_games(folder):
    """(white, result, termination) of each game in the complete chunks."""
    games = []
    for name in sorted(os.listdir(folder)):
        pgn = os.path.join(folder, name[:-5] + ".pgn")
        if not name.endswith(".done") or not os.path.exists(pgn):
            continue
        for game in open(pgn).read().split("[Event ")[1:]:
            tags = dict(re.findall(r'\[(\w+) "([^"]*)"\]', game))
            games.append((tags.get("White", ""), tags.get("Result", "*"), tags.get("Termination", "")))
    return games


def results(folder):
    """Wins, losses, draws of the engine named A-... over the complete chunks."""
    w = l = d = 0
    for white, result, _ in finished_games(folder):
        if result == "1/2-1/2":
            d += 1
        elif result in ("1-0", "0-1"):
            a_won = (result == "1-0") == white.startswith("A-")
            w, l = (w + 1, l) if a_won else (w, l + 1)
    return w, l, d


def faults(folder):
    """Games lost other than on the board (time, illegal move, crash), by
    the loser ("A" or "B") and fastchess's termination."""
    counts = {}
    for white, result, termination in finished_games(folder):
        if result in ("1-0", "0-1") and termination not in ("", "normal", "adjudication"):
            white_lost = result == "0-1"
            loser = "A" if white_lost == white.startswith("A-") else "B"
            counts[(loser, termination)] = counts.get((loser, termination), 0) + 1
    return counts


def elo(score):
    return 0.0 - 400 * math.log10(1 / score - 1)  # 0.0 first: an even score prints +0, not -0


def summary_line(w, l, d):
    n = w + l + d
    if n == 0:
        return "no games"
    s = (w + d / 2) / n
    text = f"{n} games: +{w} -{l} ={d}, score {100 * s:.1f} %"
    if 0 < s < 1:
        sd = math.sqrt((w * (1 - s) ** 2 + l * s ** 2 + d * (0.5 - s) ** 2) / n) / math.sqrt(n)
        lo, hi = max(s - 1.96 * sd, 1e-6), min(s + 1.96 * sd, 1 - 1e-6)
        text += f", {elo(s):+.0f} Elo (95 %: {elo(lo):+.0f} .. {elo(hi):+.0f})"
    return text


def folder_summary(folder):
    """The summary line of a match folder, with any games lost by a fault."""
    text = summary_line(*results(folder))
    lost = faults(folder)
    if lost:
        text += "; lost off the board: " + ", ".join(f"{side} {n} by {why}" for (side, why), n in sorted(lost.items()))
    return text
