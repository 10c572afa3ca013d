#!/usr/bin/env python3
"""Times the sessions a new user tries first, each in a fresh engine.

For every session: the banner, the time from the setoption to "readyok",
and from "go" to "bestmove" with the deepest completed "info depth". The
rows: Hash 8192 then a one-minute clock, Hash 8192 and Hash 1024 then a
two-second clock, and the defaults then a two-second clock. Times are
taken at this end of the pipes, so they include the pipes' delays; note
the machine's load with them.

Usage: tools/timing/session_timings.py ENGINE [--runs N]
"""
import argparse
import subprocess
import time

SESSIONS = [
    ("Hash 8192, go wtime 60000", ["setoption name Hash value 8192"], "go wtime 60000 btime 60000"),
    ("Hash 8192, go wtime 2000", ["setoption name Hash value 8192"], "go wtime 2000 btime 2000"),
    ("Hash 1024, go wtime 2000", ["setoption name Hash value 1024"], "go wtime 2000 btime 2000"),
    ("defaults, go wtime 2000", [], "go wtime 2000 btime 2000"),
]


def run_session(engine, setup, go_line, timeout_s=120.0):
    proc = subprocess.Popen([engine], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
    start = time.monotonic()

    def send(line):
        proc.stdin.write(line + "\n")
        proc.stdin.flush()

    def read_until(prefix):
        deadline = time.monotonic() + timeout_s
        lines = []
        while time.monotonic() < deadline:
            line = proc.stdout.readline()
            if not line:
                break
            lines.append(line.rstrip("\n"))
            if line.startswith(prefix):
                return lines
        raise RuntimeError(f"no '{prefix}' line within {timeout_s} s")

    proc.stdout.readline()
    banner_ms = (time.monotonic() - start) * 1000.0
    t0 = time.monotonic()
    for line in setup:
        send(line)
    send("isready")
    read_until("readyok")
    ready_ms = (time.monotonic() - t0) * 1000.0

    send("position startpos")
    t1 = time.monotonic()
    send(go_line)
    lines = read_until("bestmove")
    go_ms = (time.monotonic() - t1) * 1000.0
    depth = 0
    for line in lines:
        words = line.split()
        if words[:2] == ["info", "depth"] and "score" in words:
            depth = max(depth, int(words[2]))
    send("quit")
    proc.wait(timeout=30)
    return banner_ms, ready_ms, go_ms, depth, lines[-1]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("engine")
    parser.add_argument("--runs", type=int, default=1, help="fresh engines per session")
    args = parser.parse_args()
    for name, setup, go_line in SESSIONS:
        for _ in range(args.runs):
            banner, ready, go, depth, best = run_session(args.engine, setup, go_line)
            print(f"{name:26s} banner {banner:6.1f} ms  readyok {ready:8.1f} ms  "
                  f"bestmove {go:8.1f} ms  depth {depth:3d}  {best}", flush=True)


if __name__ == "__main__":
    main()
