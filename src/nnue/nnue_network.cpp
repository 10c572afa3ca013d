#include "nnue/nnue_network.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>

// The built-in network's bytes (nnue_builtin.cpp).
extern "C" const unsigned char BRUNVOLT_BUILTIN_NETWORK[];
extern "C" const unsigned char BRUNVOLT_BUILTIN_NETWORK_END[];

namespace {

std::uint32_t read_u32(const unsigned char* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::uint32_t fnv1a(const unsigned char* p, std::size_t n) {
  std::uint32_t h = 0x811C9DC5u;
  for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x01000193u;
  return h;
}

// Little-endian int16 values into `out` (the engine runs on x86-64 only,
// where this is a plain copy; the explicit form keeps it correct anyway).
const unsigned char* read_i16(const unsigned char* p, NnueWeights& out, std::size_t n) {
  out.resize(n);
  for (std::size_t i = 0; i < n; ++i, p += 2) out[i] = std::int16_t(std::uint16_t(p[0] | p[1] << 8));
  return p;
}

bool supported_width(std::uint32_t h) {
  return h == 64 || h == 128 || h == 256 || h == 512 || h == 768 || h == 1024;
}

// The header's shape into `net`; false with the reason if this engine
// cannot use it.
bool read_header(const unsigned char* data, NnueNetwork& net, std::string& reason) {
  const std::uint32_t version = read_u32(data + 4);
  if (version != NNUE_VERSION) {
    reason = "unsupported version " + std::to_string(version) + " (this engine reads version 3)";
    return false;
  }
  const std::uint32_t inputs = read_u32(data + 8), buckets = read_u32(data + 12), mirrored = read_u32(data + 16),
                      hidden = read_u32(data + 20), activation = read_u32(data + 24),
                      outputs = read_u32(data + 28), scale = read_u32(data + 32);
  if (inputs != NNUE_INPUTS || outputs != NNUE_OUTPUT_BUCKETS) {
    reason = "unsupported shape (inputs " + std::to_string(inputs) + ", outputs " + std::to_string(outputs) + ")";
    return false;
  }
  if (buckets < 1 || buckets > NNUE_MAX_KING_BUCKETS) {
    reason = "unsupported king bucket count " + std::to_string(buckets);
    return false;
  }
  if (mirrored > 1) {
    reason = "unsupported mirroring " + std::to_string(mirrored);
    return false;
  }
  if (!supported_width(hidden)) {
    reason = "unsupported hidden width " + std::to_string(hidden);
    return false;
  }
  if (activation > 1) {
    reason = "unsupported activation " + std::to_string(activation);
    return false;
  }
  if (scale < 1 || scale > NNUE_MAX_SCALE) {
    reason = "output scale " + std::to_string(scale) + " out of range 1..10000";
    return false;
  }
  const unsigned char* map = data + 36;
  for (int s = 0; s < 64; ++s) {
    // Mirroring reads only files a-d; the rest must agree with them, so
    // that the map means the same whichever side it is read from.
    if (map[s] >= buckets || (mirrored && map[s] != map[s ^ 7])) {
      reason = "bad king bucket map";
      return false;
    }
  }
  net.king_buckets = int(buckets);
  net.mirrored = mirrored != 0;
  net.hidden = int(hidden);
  net.activation = NnueActivation(activation);
  net.scale = int(scale);
  std::memcpy(net.king_bucket.data(), map, 64);
  return true;
}

}  // namespace

std::size_t nnue_file_bytes(int king_buckets, int hidden) {
  return NNUE_HEADER_BYTES +
         2 * (std::size_t(king_buckets) * NNUE_INPUTS * hidden + hidden + NNUE_OUTPUT_BUCKETS * 2 * hidden) +
         4 * NNUE_OUTPUT_BUCKETS + 4;
}

bool read_network(const unsigned char* data, std::size_t size, NnueNetwork& out, std::string& reason) {
  if (size < NNUE_HEADER_BYTES) {
    reason = "size " + std::to_string(size) + " bytes, shorter than the header";
    return false;
  }
  if (std::memcmp(data, "BVNN", 4) != 0) {
    reason = "not a network file (no BVNN header)";
    return false;
  }
  NnueNetwork net;
  if (!read_header(data, net, reason)) return false;
  const std::size_t expected = nnue_file_bytes(net.king_buckets, net.hidden);
  if (size != expected) {
    reason = "size " + std::to_string(size) + " bytes, expected " + std::to_string(expected);
    return false;
  }
  if (fnv1a(data, size - 4) != read_u32(data + size - 4)) {
    reason = "checksum mismatch (damaged file)";
    return false;
  }
  const unsigned char* p = data + NNUE_HEADER_BYTES;
  p = read_i16(p, net.feature_weights, std::size_t(net.king_buckets) * NNUE_INPUTS * net.hidden);
  p = read_i16(p, net.feature_biases, std::size_t(net.hidden));
  p = read_i16(p, net.output_weights, std::size_t(NNUE_OUTPUT_BUCKETS) * 2 * net.hidden);
  for (int b = 0; b < NNUE_OUTPUT_BUCKETS; ++b, p += 4) net.output_biases[b] = std::int32_t(read_u32(p));
  if (!network_weights_in_range(net)) {
    reason = "weights out of range";
    return false;
  }
  out = std::move(net);
  return true;
}

bool network_weights_in_range(const NnueNetwork& net) {
  // Accumulator: no sum of a bias and at most NNUE_MAX_PIECES rows of one
  // king bucket (one per piece, each feature at most once; a perspective
  // reads one bucket at a time) leaves int16, so neither a refresh nor an
  // incremental update ever wraps.
  std::int32_t column[NNUE_INPUTS];
  for (int bucket = 0; bucket < net.king_buckets; ++bucket) {
    const std::int16_t* rows = net.row(bucket * NNUE_INPUTS);
    for (int i = 0; i < net.hidden; ++i) {
      for (int f = 0; f < NNUE_INPUTS; ++f) column[f] = std::abs(std::int32_t(rows[std::size_t(f) * net.hidden + i]));
      std::nth_element(column, column + NNUE_MAX_PIECES, column + NNUE_INPUTS, std::greater<>());
      std::int32_t bound = std::abs(std::int32_t(net.feature_biases[i]));
      for (int k = 0; k < NNUE_MAX_PIECES; ++k) bound += column[k];
      if (bound > INT16_MAX) return false;
    }
  }
  // Output: every partial sum of activations (0 to the activation's top)
  // times the weights, in any order the kernels add them, and the bias on
  // top, stays within int32. Its value in engine units is then multiplied
  // by the endgame scale factor in int: at a large output scale the sum
  // alone fits, the product does not.
  const std::int64_t top = nnue_activation_top(net.activation);
  for (int b = 0; b < NNUE_OUTPUT_BUCKETS; ++b) {
    std::int64_t bound = std::abs(std::int64_t(net.output_biases[b]));
    const std::int16_t* w = net.output_row(b);
    for (int i = 0; i < 2 * net.hidden; ++i) bound += top * std::abs(std::int32_t(w[i]));
    if (bound > INT32_MAX) return false;
    if (nnue_output_value(bound, net.activation, net.scale) * NNUE_MAX_VALUE_FACTOR > INT32_MAX) return false;
  }
  return true;
}

bool read_network_file(const std::string& path, NnueNetwork& out, std::string& reason) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    reason = "cannot open " + path;
    return false;
  }
  // The header first; then at most one byte past the size it gives: enough
  // to refuse a longer file without reading all of it.
  std::vector<unsigned char> bytes(NNUE_HEADER_BYTES);
  in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
  std::size_t n = std::size_t(in.gcount());
  NnueNetwork shape;
  std::string ignored;
  if (n == NNUE_HEADER_BYTES && std::memcmp(bytes.data(), "BVNN", 4) == 0 && read_header(bytes.data(), shape, ignored)) {
    bytes.resize(nnue_file_bytes(shape.king_buckets, shape.hidden) + 1);
    in.read(reinterpret_cast<char*>(bytes.data() + n), std::streamsize(bytes.size() - n));
    n += std::size_t(in.gcount());
  }
  if (in.bad()) {
    reason = "cannot read " + path;
    return false;
  }
  return read_network(bytes.data(), n, out, reason);
}

const NnueNetwork& builtin_network() {
  static const NnueNetwork* const net = [] {
    auto* n = new NnueNetwork;
    std::string reason;
    const std::size_t size = std::size_t(BRUNVOLT_BUILTIN_NETWORK_END - BRUNVOLT_BUILTIN_NETWORK);
    if (!read_network(BRUNVOLT_BUILTIN_NETWORK, size, *n, reason)) {
      std::cerr << "Built-in network invalid: " << reason << std::endl;
      std::_Exit(1);
    }
    return n;
  }();
  return *net;
}
