#!/usr/bin/python3
"""tools/lib/match_chunks.py counts a match from the first engine's side ("A-"
names) whatever colour it had, reads only chunks marked complete, puts
a game lost off the board on the loser, and keeps a match to the recipe it
was begun with.

    tests/match_chunks_test.py"""
import os
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tools", "lib"))
import match_chunks  # noqa: E402
from script_checks import check, failures  # noqa: E402  (beside this script)


def pgn(games):
    return "".join(f'[Event "Test"]\n[White "{white}"]\n[Black "{black}"]\n[Result "{result}"]\n'
                   f'[Termination "{termination}"]\n\n1. e2e4 {result}\n\n'
                   for white, black, result, termination in games)


def main():
    complete = [
        ("A-net", "B-base", "1-0", "normal"),  # A wins with White
        ("B-base", "A-net", "1-0", "normal"),  # A loses with Black
        ("B-base", "A-net", "0-1", "normal"),  # A wins with Black
        ("A-net", "B-base", "0-1", "time forfeit"),  # A loses on time with White
        ("B-base", "A-net", "0-1", "illegal move"),  # B loses by an illegal move with White
        ("A-net", "B-base", "1/2-1/2", "normal"),
    ]
    unfinished = [("A-net", "B-base", "1-0", "normal")] * 5
    with tempfile.TemporaryDirectory() as folder:
        for name, text in (("chunk-00.pgn", pgn(complete)), ("chunk-00.done", ""), ("chunk-01.pgn", pgn(unfinished))):
            with open(os.path.join(folder, name), "w") as f:
                f.write(text)
        check(match_chunks.results(folder) == (3, 2, 1), f"results {match_chunks.results(folder)}, not +3 -2 =1")
        check(match_chunks.faults(folder) == {("A", "time forfeit"): 1, ("B", "illegal move"): 1},
              f"faults {match_chunks.faults(folder)}")
        summary = match_chunks.folder_summary(folder)
        check(summary.startswith("6 games: +3 -2 =1, score 58.3 %, +58 Elo")
              and summary.endswith("lost off the board: A 1 by time forfeit, B 1 by illegal move"), summary)
    # No Elo for a score of 0 or 1; a known score's Elo.
    for (w, l, d), expected in [((0, 0, 0), "no games"), ((4, 0, 0), "4 games: +4 -0 =0, score 100.0 %"),
                                ((30, 10, 10), "50 games: +30 -10 =10, score 70.0 %, +147 Elo (95 %: ")]:
        line = match_chunks.summary_line(w, l, d)
        check(line == expected if not expected.endswith(": ") else line.startswith(expected), f"{line}")
    check_keep_recipe()
    if failures:
        sys.exit(1)
    print("match_chunks test passed")


def refusal(folder, recipe):
    try:
        match_chunks.keep_recipe(folder, recipe, "use another folder")
    except SystemExit as e:
        return str(e)
    return None


def check_keep_recipe():
    recipe = {"engine": "abc", "games_per_chunk": 50}
    with tempfile.TemporaryDirectory() as tmp:
        folder = os.path.join(tmp, "match")
        check(refusal(folder, recipe) is None and refusal(folder, dict(recipe)) is None,
              "a new folder, then the same recipe again, is refused")
        for other, key in ((dict(recipe, engine="abd"), "engine"), (dict(recipe, tc="5+0.05"), "tc")):
            said = refusal(folder, other)
            check(said is not None and f"({key})" in said and said.endswith("use another folder"),
                  f"another {key} is not refused by name: {said}")
        bare = os.path.join(tmp, "bare")
        os.makedirs(bare)
        open(os.path.join(bare, "chunk-00.pgn"), "w").close()
        said = refusal(bare, recipe)
        check(said is not None and "no recipe.json" in said, f"chunks without a recipe are taken on: {said}")
        check(not os.path.exists(os.path.join(bare, "recipe.json")), "a refused folder got a recipe")


if __name__ == "__main__":
    main()
