#!/usr/bin/python3
"""tools/network/set_network_scale.py on the built-in network: at scale 1000 the
file comes back byte for byte and searches the built-in network's nodes; at
1200 it differs only in the scale field and the hash, loads in the engine
and searches other nodes, and comes back to the original at 1000. Files
that are not intact version 3 files and scales out of range are refused
without an output file.

    tests/set_network_scale_test.py ENGINE NETWORK_FILE"""
import os
import re
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
TOOL = os.path.join(HERE, "..", "tools", "network", "set_network_scale.py")
sys.path.insert(0, os.path.join(HERE, "..", "tools", "lib"))
import nnue_file  # noqa: E402
from script_checks import check, failures  # noqa: E402  (beside this script)


def rescale(source, out, scale):
    return subprocess.run([sys.executable, TOOL, source, out, str(scale)], capture_output=True, text=True,
                          timeout=120)


def bench_nodes(engine, evaluation):
    # Depth 4 is enough to tell two scales apart. The time limit guards
    # against a hang only, with room for the thread-sanitizer build.
    run = subprocess.run([engine, "bench", "16", "1", "4", "default", "depth", evaluation], capture_output=True,
                         text=True, timeout=600)
    found = re.findall(r"Nodes searched\s*:\s*(\d+)", run.stderr)
    return int(found[-1]) if run.returncode == 0 and found else None


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def main():
    engine, network = sys.argv[1], sys.argv[2]
    original = open(network, "rb").read()
    check(nnue_file.scale_of(original) == 1000, "the built-in network is at scale 1000")
    builtin_nodes = bench_nodes(engine, "neural")
    check(builtin_nodes is not None, "bench with the built-in network")
    with tempfile.TemporaryDirectory() as tmp:
        same, up, back = (os.path.join(tmp, name) for name in ("1000.nnue", "1200.nnue", "back.nnue"))
        check(rescale(network, same, 1000).returncode == 0, "rewritten at 1000")
        check(open(same, "rb").read() == original, "at its own scale the file is unchanged")
        check(bench_nodes(engine, same) == builtin_nodes, "at 1000 the built-in network's node count")

        check(rescale(network, up, 1200).returncode == 0, "rewritten at 1200")
        data = open(up, "rb").read()
        changed = [i for i in range(len(data)) if data[i] != original[i]] if len(data) == len(original) else None
        field = range(nnue_file.SCALE_OFFSET, nnue_file.SCALE_OFFSET + 4)
        check(changed is not None and all(i in field or i >= len(data) - 4 for i in changed),
              f"only the scale and the hash change (bytes {changed})")
        check(nnue_file.scale_of(data) == 1200, "the header holds 1200")
        up_nodes = bench_nodes(engine, up)
        check(up_nodes is not None and up_nodes != builtin_nodes, f"at 1200 it loads and searches otherwise ({up_nodes})")
        check(rescale(up, back, 1000).returncode == 0 and open(back, "rb").read() == original,
              "1200 back to 1000 is the original")

        # Refused: each case's input and scale; no output file may appear.
        body = bytearray(original[:-4])
        body[nnue_file.HEADER_BYTES + 10] ^= 1
        damaged = bytes(body) + original[-4:]
        version2 = nnue_file.sealed(original[:4] + struct.pack("<I", 2) + original[8:-4])
        cases = [
            ("a weight changed under the hash", damaged, 1200, "checksum"),
            ("version 2, hash intact", version2, 1200, "version 2"),
            ("cut short", original[:-100], 1200, "bytes"),
            ("not a network", b"BVNX" + original[4:], 1200, "not a network file"),
            ("scale 0", original, 0, "scale 0"),
            ("scale 10001", original, 10001, "scale 10001"),
        ]
        for what, content, scale, reason in cases:
            source, out = os.path.join(tmp, "in.nnue"), os.path.join(tmp, "out.nnue")
            write(source, content)
            if os.path.exists(out):
                os.remove(out)  # left by a case that failed
            run = rescale(source, out, scale)
            check(run.returncode == 1 and reason in run.stderr and not os.path.exists(out),
                  f"{what}: refused with '{reason}' (status {run.returncode}, {run.stderr.strip()})")
        check(rescale(os.path.join(tmp, "missing.nnue"), os.path.join(tmp, "out.nnue"), 1000).returncode == 1,
              "a missing file is refused")
    if failures:
        sys.exit(1)
    print("set_network_scale test passed")


if __name__ == "__main__":
    main()
