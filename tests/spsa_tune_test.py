#!/usr/bin/python3
"""tools/matches/spsa_tune.py without games: its schedule ends at c_end and r_end,
its update climbs towards what wins, a stopped run resumes from its last
finished step to the same end as an unbroken one, and a run refuses to
resume with other settings. The confirming match plays the rounded theta
against the start values, goes on from its last complete chunk, and refuses
another recipe or another engine.

    tests/spsa_tune_test.py"""
import json
import os
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tools", "matches"))
import spsa_tune  # noqa: E402
from script_checks import check, failures  # noqa: E402  (beside this script)


def settings(steps=60, start=10, **changes):
    s = {"engine_sha256": "x", "params": {
        "Near": {"start": start, "min": 0, "max": 100, "c_end": 4.0, "r_end": 0.05},
        "Other": {"start": 50, "min": 0, "max": 100, "c_end": 4.0, "r_end": 0.05}},
        "steps_total": steps, "A": steps / 10, "alpha": 0.602, "gamma": 0.101, "seed": 7,
        "games_per_step": 4, "tc": "1+0.01", "hash": 16, "openings": "/o.epd", "opening_lines": [1, 150],
        "opening_count": 150}
    s.update(changes)
    return s


def quiet(*_, **__):
    pass


class Games:
    """theta+ wins every game when its Near is closer to 30 than theta-'s,
    loses them all when farther; Other does not matter. Notes the steps."""

    def __init__(self, fail_at=None):
        self.steps, self.fail_at = [], fail_at

    def __call__(self, k, plus, minus):
        if k == self.fail_at:
            raise KeyboardInterrupt  # stopped in the middle of a step
        self.steps.append(k)
        for values in (plus, minus):
            check(all(0 <= v <= 100 and isinstance(v, int) for v in values.values()), f"step {k}: values {values}")
        gap = abs(minus["Near"] - 30) - abs(plus["Near"] - 30)
        return (4, 0, 0) if gap > 0 else (0, 4, 0) if gap < 0 else (0, 0, 4)


class Chunks:
    """Writes each chunk's games as fastchess would: A-tuned wins 3 of every
    5, loses 1 and draws 1, colours alternating. Notes the chunks."""

    def __init__(self, folder, fail_at=None):
        self.folder, self.fail_at, self.played = folder, fail_at, []

    def __call__(self, index):
        if index == self.fail_at:
            raise KeyboardInterrupt
        self.played.append(index)
        games = []
        for g in range(spsa_tune.CONFIRM_CHUNK):
            a_white = g % 2 == 0
            outcome = ("win", "win", "win", "loss", "draw")[g % 5]
            if outcome == "draw":
                result = "1/2-1/2"
            else:
                result = "1-0" if (outcome == "win") == a_white else "0-1"
            white, black = ("A-tuned", "B-untuned") if a_white else ("B-untuned", "A-tuned")
            games.append(f'[Event "t"]\n[White "{white}"]\n[Black "{black}"]\n[Result "{result}"]\n\n{result}\n')
        with open(os.path.join(self.folder, f"chunk-{index:02d}.pgn"), "w") as f:
            f.write("\n".join(games))
        open(os.path.join(self.folder, f"chunk-{index:02d}.done"), "w").close()


def check_confirm(tmp, run_folder, state):
    recipe = spsa_tune.confirm_recipe(state, "/o.epd", [151, 300], 100)
    check(recipe["tuned"] == {n: int(round(v)) for n, v in state["theta"].items()} and
          recipe["untuned"] == {"Near": 10, "Other": 50} and recipe["tuned"]["Near"] != 10,
          f"confirm plays {recipe['tuned']} against {recipe['untuned']}")
    folder = spsa_tune.confirm_folder(run_folder, recipe)
    check(folder.endswith("confirm-step60-lines151-300"), f"confirm folder {folder}")

    # Stopped in its second chunk, then resumed: each chunk played once, all counted.
    first = Chunks(folder, fail_at=1)
    try:
        spsa_tune.confirm(folder, recipe, first)
        check(False, "the stop inside chunk 1 did not reach the caller")
    except KeyboardInterrupt:
        pass
    second = Chunks(folder)
    wld = spsa_tune.confirm(folder, recipe, second)
    check(first.played == [0] and second.played == [1], f"chunks played {first.played}, then {second.played}")
    check(wld == (60, 20, 20), f"confirming match counted {wld}, not 60 wins, 20 losses, 20 draws")

    # Another recipe in the same folder (the run went on, or more games): refused before any game.
    for other in (dict(recipe, tuned=dict(recipe["tuned"], Near=recipe["tuned"]["Near"] + 1)),
                  dict(recipe, games=200)):
        played = Chunks(folder)
        try:
            spsa_tune.confirm(folder, other, played)
            check(False, "a confirming match with another recipe went on")
        except SystemExit as e:
            check("another recipe" in str(e), f"refusal says: {e}")
        check(played.played == [], "games were played with another recipe")

    # Another engine than the run's (its SHA-256 is "x" here): refused.
    engine = os.path.join(tmp, "engine")
    with open(engine, "w") as f:
        f.write("not the tuned engine")
    try:
        spsa_tune.main(["--engine", engine, "--fastchess", engine, "--openings", engine,
                        "--folder", run_folder, "--confirm", "100"])
        check(False, "a confirming match with another engine started")
    except SystemExit as e:
        check("is not the engine the run tuned" in str(e), f"refusal says: {e}")


def main():
    s = settings()
    # The schedule reaches the final perturbation and rate at the last step.
    cs, rs = spsa_tune.schedule(s, s["steps_total"] - 1)
    check(abs(cs["Near"] - 4.0) < 1e-9 and abs(rs["Near"] - 0.05) < 1e-9, f"last step's c {cs}, r {rs}")
    first_c, _ = spsa_tune.schedule(s, 0)
    check(first_c["Near"] > cs["Near"], f"c does not decay: {first_c} then {cs}")

    # One update: theta moves along the signs by r * c * (wins - losses), within the range.
    flips = {"Near": 1, "Other": -1}
    moved = spsa_tune.updated_theta(s, {"Near": 10.0, "Other": 1.0}, 0, flips, wins=3, losses=1)
    c0, r0 = spsa_tune.schedule(s, 0)
    check(abs(moved["Near"] - (10 + 2 * r0["Near"] * c0["Near"])) < 1e-9, f"update {moved}")
    check(moved["Other"] == 0, f"an update below the range is not held at its minimum: {moved}")

    with tempfile.TemporaryDirectory() as tmp:
        whole, parts = os.path.join(tmp, "whole"), os.path.join(tmp, "parts")
        unbroken = spsa_tune.run(whole, s, Games(), report=quiet)
        check(unbroken["step"] == 60 and len(unbroken["log"]) == 60, f"unbroken run ended at {unbroken['step']}")
        check(abs(unbroken["theta"]["Near"] - 30) < abs(10 - 30) / 2,
              f"Near went from 10 to {unbroken['theta']['Near']:.1f}, not towards 30")

        # Stopped after 20 steps, then inside step 33: resumes at 20 and at 33.
        first = Games()
        spsa_tune.run(parts, s, first, stop_after=20, report=quiet)
        second = Games(fail_at=33)
        try:
            spsa_tune.run(parts, s, second, report=quiet)
            check(False, "the stop inside step 33 did not reach the caller")
        except KeyboardInterrupt:
            pass
        with open(os.path.join(parts, spsa_tune.STATE)) as f:
            saved = json.load(f)
        check(saved["step"] == 33 and len(saved["log"]) == 33, f"state after a stop in step 33: step {saved['step']}")
        third = Games()
        resumed = spsa_tune.run(parts, s, third, report=quiet)
        check(first.steps == list(range(20)) and second.steps == list(range(20, 33)) and
              third.steps == list(range(33, 60)), f"steps played {first.steps}, {second.steps}, {third.steps}")
        check(resumed["theta"] == unbroken["theta"], f"resumed {resumed['theta']} != unbroken {unbroken['theta']}")

        # Other settings: refused, and the state is left as it was.
        with open(os.path.join(parts, spsa_tune.STATE)) as f:
            before = f.read()
        for other in (settings(tc="5+0.05"), settings(start=20), settings(steps=80)):
            played = Games()
            try:
                spsa_tune.run(parts, other, played, report=quiet)
                check(False, "a run with other settings was resumed")
            except SystemExit as e:
                check("other settings" in str(e), f"refusal says: {e}")
            check(played.steps == [], "games were played with other settings")
        with open(os.path.join(parts, spsa_tune.STATE)) as f:
            check(f.read() == before, "a refused resume changed the state")
        check_confirm(tmp, whole, unbroken)
    if not failures:
        print("spsa_tune test passed")


if __name__ == "__main__":
    main()
    sys.exit(1 if failures else 0)
