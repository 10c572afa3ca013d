"""The engine's network file, version 3 (src/nnue/nnue_network.h): the
header's layout, its size for a shape and its FNV-1a seal. Plain Python,
so tools that only rewrite a header need neither NumPy nor PyTorch."""
import struct
import sys

MAGIC = b"BVNN"
VERSION = 3
INPUTS = 768  # features per king bucket
OUTPUTS = 8
HEADER_BYTES = 4 + 8 * 4 + 64
SCALE_OFFSET = 4 + 7 * 4  # the eighth uint32: the output scale in per mille
SCALE_UNIT = 1000  # per mille: the network as trained
MAX_SCALE = 10000


def fnv1a(data):
    # The engine's file hash, a byte at a time (a few seconds for the widest files).
    h = 0x811C9DC5
    for byte in data:
        h = ((h ^ byte) * 0x01000193) & 0xFFFFFFFF
    return h


def sealed(body):
    """The file's bytes: the body and its hash."""
    return body + struct.pack("<I", fnv1a(body))


def file_bytes(buckets, hidden):
    return HEADER_BYTES + 2 * (buckets * INPUTS * hidden + hidden + OUTPUTS * 2 * hidden) + 4 * OUTPUTS + 4


def version3_fault(data):
    """Why these bytes are not an intact version 3 file, or None. The weights'
    bounds are the engine's to check."""
    if len(data) < HEADER_BYTES + 4 or data[:4] != MAGIC:
        return "not a network file"
    version, _, buckets, _, hidden = struct.unpack_from("<5I", data, 4)
    if version != VERSION:
        return f"version {version}, not {VERSION}"
    if len(data) != file_bytes(buckets, hidden):
        return f"{len(data)} bytes, not the {file_bytes(buckets, hidden)} of its shape"
    if fnv1a(data[:-4]) != struct.unpack_from("<I", data, len(data) - 4)[0]:
        return "checksum mismatch (damaged)"
    return None


def read_intact(path):
    """The bytes of an intact version 3 file, or exits with the reason."""
    try:
        data = open(path, "rb").read()
    except OSError as e:
        sys.exit(f"{path}: {e.strerror}")
    fault = version3_fault(data)
    if fault:
        sys.exit(f"{path}: {fault}")
    return data


def scale_of(data):
    return struct.unpack_from("<I", data, SCALE_OFFSET)[0]


def with_scale(data, scale):
    """An intact version 3 file's bytes with another output scale, resealed."""
    body = bytearray(data[:-4])
    struct.pack_into("<I", body, SCALE_OFFSET, scale)
    return sealed(bytes(body))
