#include "nnue/nnue_network.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <vector>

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
const unsigned char* read_i16(const unsigned char* p, std::int16_t* out, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i, p += 2) out[i] = std::int16_t(std::uint16_t(p[0] | p[1] << 8));
  return p;
}

}  // namespace

bool read_network(const unsigned char* data, std::size_t size, NnueNetwork& out, std::string& reason) {
  if (size != NNUE_FILE_BYTES) {
    reason = "size " + std::to_string(size) + " bytes, expected " + std::to_string(NNUE_FILE_BYTES);
    return false;
  }
  if (std::memcmp(data, "BVNN", 4) != 0) {
    reason = "not a network file (no BVNN header)";
    return false;
  }
  if (read_u32(data + 4) != NNUE_VERSION || read_u32(data + 8) != NNUE_INPUTS || read_u32(data + 12) != NNUE_HIDDEN ||
      read_u32(data + 16) != NNUE_OUTPUT_BUCKETS) {
    reason = "unsupported version or shape";
    return false;
  }
  if (fnv1a(data, size - 4) != read_u32(data + size - 4)) {
    reason = "checksum mismatch (damaged file)";
    return false;
  }
  auto net = std::make_unique<NnueNetwork>();
  const unsigned char* p = data + 20;
  p = read_i16(p, &net->feature_weights[0][0], std::size_t(NNUE_INPUTS) * NNUE_HIDDEN);
  p = read_i16(p, net->feature_biases, NNUE_HIDDEN);
  p = read_i16(p, &net->output_weights[0][0], std::size_t(NNUE_OUTPUT_BUCKETS) * 2 * NNUE_HIDDEN);
  for (int b = 0; b < NNUE_OUTPUT_BUCKETS; ++b, p += 4) net->output_biases[b] = std::int32_t(read_u32(p));
  if (!network_weights_in_range(*net)) {
    reason = "weights out of range";
    return false;
  }
  std::memcpy(&out, net.get(), sizeof(NnueNetwork));
  return true;
}

bool network_weights_in_range(const NnueNetwork& net) {
  // Accumulator: no sum of a bias and at most NNUE_MAX_PIECES rows (one per
  // piece, each feature at most once) leaves int16, so neither a refresh
  // nor an incremental update ever wraps.
  std::int32_t column[NNUE_INPUTS];
  for (int i = 0; i < NNUE_HIDDEN; ++i) {
    for (int f = 0; f < NNUE_INPUTS; ++f) column[f] = std::abs(std::int32_t(net.feature_weights[f][i]));
    std::nth_element(column, column + NNUE_MAX_PIECES, column + NNUE_INPUTS, std::greater<>());
    std::int32_t bound = std::abs(std::int32_t(net.feature_biases[i]));
    for (int k = 0; k < NNUE_MAX_PIECES; ++k) bound += column[k];
    if (bound > INT16_MAX) return false;
  }
  // Output: every partial sum of clipped activations (0..255) times the
  // weights, in any order the kernels add them, and the bias on top, stays
  // within int32.
  for (int b = 0; b < NNUE_OUTPUT_BUCKETS; ++b) {
    std::int64_t bound = std::abs(std::int64_t(net.output_biases[b]));
    for (int i = 0; i < 2 * NNUE_HIDDEN; ++i)
      bound += std::int64_t(NNUE_ACTIVATION_MAX) * std::abs(std::int32_t(net.output_weights[b][i]));
    if (bound > INT32_MAX) return false;
  }
  return true;
}

bool read_network_file(const std::string& path, NnueNetwork& out, std::string& reason) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    reason = "cannot open " + path;
    return false;
  }
  // Read at most one byte past the expected size: enough to refuse a
  // longer file without reading all of it.
  std::vector<unsigned char> bytes(NNUE_FILE_BYTES + 1);
  in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
  const std::size_t n = std::size_t(in.gcount());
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
