#!/usr/bin/env python3
"""Plays a short game with the engine through the polyglot adapter, speaking
the xboard protocol the way xboard does, and checks that every move the
engine sends back is legal.

The adapter runs with the shipped contrib/brunvolt.ini (only the engine's
path is given on its command line). Legality is checked by replaying the
game in a second engine process: "position startpos moves ..." plays the
moves up to the first one that is not legal, so a legal move changes the
position that "d" prints and hands the move to the other side, while an
illegal one leaves both as they were. Our own moves are the engine's choice
at depth 1 in that second process.

Every wait has a deadline, so a silent adapter or engine fails the test
instead of hanging it. Usage:
    polyglot_session_test.py [--engine PATH] [--polyglot PATH] [--ini PATH]
"""

import argparse
import os
import queue
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
MOVE_TEXT = re.compile(r"^[a-h][1-8][a-h][1-8][qrbn]?$")
RESULT = re.compile(r"^(1-0|0-1|1/2-1/2|\*)( |$)")
OPENING = ["e2e4", "e7e5", "g1f3"]  # played in force mode before the first "go"
REPLIES = 2  # moves of ours after the first "go", each answered by the engine


class SessionError(Exception):
    pass


class LineProcess:
    """A child process fed line by line, whose output lines are collected by
    a reader thread so that every wait can have a deadline."""

    def __init__(self, name, argv, cwd, transcript=None):
        self.name = name
        self.transcript = transcript
        self.lines = queue.Queue()
        try:
            self.proc = subprocess.Popen(argv, cwd=cwd, stdin=subprocess.PIPE,
                                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                         text=True, bufsize=1)
        except OSError as error:
            raise SessionError(f"cannot start the {name}: {error}")
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put(line.rstrip("\r\n"))
        self.lines.put(None)  # end of output

    def send(self, line):
        if self.transcript is not None:
            self.transcript.append("> " + line)
        try:
            self.proc.stdin.write(line + "\n")
            self.proc.stdin.flush()
        except (BrokenPipeError, OSError):
            raise SessionError(f"{self.name} closed its input before \"{line}\"")

    def expect(self, matches, timeout, what):
        """Returns the first output line for which matches(line) is true,
        reading at most `timeout` seconds; lines before it are passed to
        self.on_line, which may reject them."""
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise SessionError(f"{self.name}: no {what} within {timeout} s")
            try:
                line = self.lines.get(timeout=left)
            except queue.Empty:
                continue
            if line is None:
                raise SessionError(f"{self.name} ended its output while waiting for {what}")
            if self.transcript is not None and not line.startswith("feature option="):
                self.transcript.append("< " + line)
            self.on_line(line)
            if matches(line):
                return line

    def on_line(self, line):
        pass

    def close(self, command, timeout):
        """Sends `command` and waits for the process to end; returns its status."""
        try:
            self.send(command)
            self.proc.stdin.close()
        except (SessionError, OSError):
            pass
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise SessionError(f"{self.name} did not exit within {timeout} s of \"{command}\"")

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


class Adapter(LineProcess):
    def on_line(self, line):
        # The adapter checks the engine's moves against its own rules too and
        # ends the game on an illegal one ("1-0 {polyglot: resign (illegal
        # engine move ...)}"); a game this short has no other way to end, so a
        # result, like any complaint, fails at once.
        lowered = line.lower()
        if lowered.startswith(("illegal move", "error", "tellusererror", "resign")) \
                or RESULT.match(line):
            raise SessionError(f"adapter reported: {line}")


class Referee:
    """A second engine process that replays the game with "position" and "d"."""

    def __init__(self, engine, cwd):
        self.engine = LineProcess("referee engine", [engine], cwd)

    def position(self, moves):
        """The side to move and the FEN that "d" prints after the moves."""
        self.engine.send("position startpos" + (" moves " + " ".join(moves) if moves else ""))
        self.engine.send("d")
        fen = self.engine.expect(lambda l: l.startswith("Fen is: "), 10, "FEN from \"d\"")
        self.engine.expect(lambda l: l.startswith("Key is: "), 10, "key from \"d\"")
        fen = fen[len("Fen is: "):]
        return fen.split()[1], fen

    def check_legal(self, moves):
        """Fails unless the last of `moves` is legal after the ones before it
        (which were checked when they were played)."""
        move = moves[-1]
        if not MOVE_TEXT.match(move):
            raise SessionError(f"\"{move}\" is not a move in coordinate notation")
        side_before, fen_before = self.position(moves[:-1])
        side_after, fen_after = self.position(moves)
        if fen_after == fen_before or side_after == side_before:
            raise SessionError(f"{move} is not legal after {' '.join(moves[:-1]) or 'the start'}"
                               f" ({fen_before})")

    def choose(self, moves):
        """The engine's depth-1 choice in the position after `moves`."""
        self.engine.send("position startpos moves " + " ".join(moves))
        self.engine.send("go depth 1")
        line = self.engine.expect(lambda l: l.startswith("bestmove "), 10, "bestmove")
        return line.split()[1]


def find_polyglot(given):
    if given:
        return given
    found = shutil.which("polyglot") or "/usr/games/polyglot"  # Debian puts it under games
    if not os.access(found, os.X_OK):
        raise SessionError("polyglot not found; on Debian: "
                           "apt-get install --no-install-recommends polyglot")
    return found


def play(adapter, referee):
    adapter.send("xboard")
    adapter.send("protover 2")
    features = []

    def last_feature(line):
        features.append(line)
        return line == "feature done=1"

    adapter.expect(last_feature, 15, "\"feature done=1\"")
    # The name comes from the ini file, so this also shows that it was read.
    if 'feature myname="Brunvolt"' not in features:
        raise SessionError("the adapter did not announce the name from brunvolt.ini")
    if "feature usermove=1" not in features:
        raise SessionError("the adapter did not ask for usermove")

    adapter.send("new")
    adapter.send("level 40 0:30 0")
    adapter.send("sd 6")  # a depth limit keeps the answers quick and the test short
    adapter.send("force")
    game = []
    for move in OPENING:
        adapter.send("usermove " + move)
        game.append(move)
    adapter.send("time 3000")
    adapter.send("otim 3000")
    adapter.send("go")
    for reply in range(REPLIES + 1):
        line = adapter.expect(lambda l: l.startswith("move "), 20, "\"move\" answer")
        game.append(line.split()[1])
        referee.check_legal(game)
        if reply == REPLIES:
            break
        ours = referee.choose(game)
        game.append(ours)
        referee.check_legal(game)
        adapter.send("time 3000")
        adapter.send("otim 3000")
        adapter.send("usermove " + ours)
    status = adapter.close("quit", 10)
    if status != 0:
        raise SessionError(f"the adapter exited with status {status}")
    return game


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--engine", default=str(REPO / "build/release/brunvolt"))
    parser.add_argument("--polyglot")
    parser.add_argument("--ini", default=str(REPO / "contrib/brunvolt.ini"))
    args = parser.parse_args()
    engine = os.path.abspath(args.engine)

    transcript = []
    adapter = referee = None
    # The engine starts in an empty folder: no book or log of the caller's.
    with tempfile.TemporaryDirectory() as work:
        log = os.path.join(work, "polyglot.log")
        try:
            if not os.access(engine, os.X_OK):
                raise SessionError(f"no engine binary at {engine}")
            if not os.path.isfile(args.ini):
                raise SessionError(f"no adapter configuration at {args.ini}")
            polyglot = find_polyglot(args.polyglot)
            started = time.monotonic()
            adapter = Adapter("adapter", [polyglot, os.path.abspath(args.ini),
                                          # the adapter expands the command like a shell
                                          "-ec", shlex.quote(engine), "-ed", work,
                                          "-log", "true", "-lf", log],
                              work, transcript)
            referee = Referee(engine, work)
            game = play(adapter, referee)
            referee.engine.close("quit", 10)
        except SessionError as failure:
            print("\n".join(transcript))
            if os.path.exists(log):
                print("--- last lines of the adapter's log")
                with open(log, errors="replace") as f:
                    print("".join(f.readlines()[-40:]), end="")
            print(f"FAILED: {failure}")
            return 1
        finally:
            for process in (adapter, referee and referee.engine):
                if process is not None:
                    process.kill()

    print("\n".join(transcript))
    print(f"game: {' '.join(game)}")
    print(f"xboard session passed: {REPLIES + 1} engine moves through the adapter, all legal,"
          f" in {time.monotonic() - started:.1f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
