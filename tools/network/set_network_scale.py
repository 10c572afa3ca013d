#!/usr/bin/env python3
"""Rewrites a version 3 network file with another output scale.

    tools/network/set_network_scale.py IN OUT SCALE

SCALE is in per mille (1..10000; 1000 plays the network as trained). Every
other byte stays as it is and the hash is sealed again, so files that differ
only in the scale measure the scale between the network and the search. A
file that is not version 3 or fails its hash is refused (exit 1, no OUT)."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib"))
import nnue_file  # noqa: E402  (beside this script)


def rescaled(path, scale):
    """The file's bytes at `scale`, or exits with the reason."""
    if not 1 <= scale <= nnue_file.MAX_SCALE:
        sys.exit(f"scale {scale}: from 1 to {nnue_file.MAX_SCALE} per mille")
    return nnue_file.with_scale(nnue_file.read_intact(path), scale)


def write_rescaled(source, out, scale):
    data = rescaled(source, scale)
    with open(out, "wb") as f:
        f.write(data)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    try:
        scale = int(sys.argv[3])
    except ValueError:
        sys.exit(f"scale {sys.argv[3]}: a whole number of per mille")
    write_rescaled(sys.argv[1], sys.argv[2], scale)


if __name__ == "__main__":
    main()
