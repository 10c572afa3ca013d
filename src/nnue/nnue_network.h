// The evaluation network: its shape, its weights, and the file that holds
// them (written by tools/network/train_nnue.py). The file describes its own shape,
// so networks of other widths, activations and king buckets need no change
// of code.
//
// Inputs: per perspective, 768 piece-square features in each of K king
// buckets, index
//   bucket * 768 + (piece's colour is the perspective's ? 0 : 1) * 384 + (kind - 1) * 64 + square.
// The perspective sees the board from its own side: squares mirrored
// vertically (s ^ 56) for Black, so a position and its colour-flipped image
// read the same features. With mirroring on, a perspective whose own king
// stands on files e-h also sees the board mirrored left to right (s ^ 7),
// its king's square too. The bucket is the map's entry for the perspective's
// own king square as it sees it.
// A feature transformer (int16 weights and biases, scale 255) gives each
// perspective H values. They are clipped to 0..255 (clipped ReLU) or
// clipped and squared, then brought back to 0..254 as (a * a + 128) >> 8
// (squared clipped ReLU: the products with the output weights stay as
// small as the clipped ones'), and taken side to move first feed one of 8
// outputs, chosen by the number of pieces on the board ((pieces - 1) / 4),
// with int16 weights (scale 1024) and an int32 bias (scale 255 * 1024, or
// 255 * 255 / 256 * 1024 for the squared activation). The value in engine
// units is the output over those scales, times 1000, times the file's
// output scale in per mille.
//
// The file, little-endian: "BVNN", then eight uint32 — version 3, inputs
// per bucket 768, king buckets K (1..32), mirroring (0 or 1), hidden width
// H (64, 128, 256, 512, 768 or 1024), activation (0 clipped ReLU, 1
// squared), outputs 8, output scale in per mille (1..10000) — the king
// bucket map (64 bytes, by the king's square as its perspective sees it
// before any left-right mirroring; with mirroring on a square's entry must
// equal its mirror image's), the transformer weights int16[K * 768][H], its
// biases int16[H], the output weights int16[8][2H], the output biases
// int32[8], and the FNV-1a hash (uint32) of everything before it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

// ---------------------------------------------------------------- constants

constexpr int NNUE_INPUTS = 768;  // features per king bucket
constexpr int NNUE_MAX_KING_BUCKETS = 32;
constexpr int NNUE_MAX_HIDDEN = 1024;
constexpr int NNUE_ACTIVATION_MAX = 255;  // the transformer's scale
constexpr int NNUE_OUTPUT_SCALE = 1024;  // output weights; the loader bounds their sum
constexpr int NNUE_OUTPUT_BUCKETS = 8;
constexpr int NNUE_MAX_PIECES = 32;  // a legal set-up has at most 16 a side
constexpr int NNUE_SCALE_UNIT = 1000;  // per mille: the file's output scale for "as trained"
constexpr int NNUE_MAX_SCALE = 10000;
// The largest factor the evaluation multiplies the network's value by
// before dividing it down (the endgame scale factors, in 64ths, reach 128).
// The loader refuses a file whose value times it would leave int; the
// evaluation front checks that no scale factor exceeds it.
constexpr int NNUE_MAX_VALUE_FACTOR = 128;
constexpr std::uint32_t NNUE_VERSION = 3;
constexpr std::size_t NNUE_HEADER_BYTES = 4 + 8 * 4 + 64;

// ---------------------------------------------------------------- types

enum class NnueActivation : std::uint32_t { CLIPPED_RELU = 0, SQUARED_CLIPPED_RELU = 1 };

// Storage on cache lines of its own, for the kernels' wide loads.
template <class T>
struct CacheLineAllocator {
  using value_type = T;
  CacheLineAllocator() = default;
  template <class U>
  CacheLineAllocator(const CacheLineAllocator<U>&) {}
  T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t(64))); }
  void deallocate(T* p, std::size_t) { ::operator delete(p, std::align_val_t(64)); }
  template <class U>
  bool operator==(const CacheLineAllocator<U>&) const { return true; }
};
using NnueWeights = std::vector<std::int16_t, CacheLineAllocator<std::int16_t>>;

struct NnueNetwork {
  int king_buckets = 1;
  bool mirrored = false;
  int hidden = 0;
  NnueActivation activation = NnueActivation::CLIPPED_RELU;
  int scale = NNUE_SCALE_UNIT;  // per mille
  std::array<std::uint8_t, 64> king_bucket{};
  NnueWeights feature_weights;  // [king_buckets * 768][hidden]
  NnueWeights feature_biases;   // [hidden]
  NnueWeights output_weights;   // [8][2 * hidden], side to move's half first
  std::array<std::int32_t, NNUE_OUTPUT_BUCKETS> output_biases{};

  const std::int16_t* row(int feature) const { return feature_weights.data() + std::size_t(feature) * hidden; }
  const std::int16_t* output_row(int bucket) const { return output_weights.data() + std::size_t(bucket) * 2 * hidden; }
  bool operator==(const NnueNetwork&) const = default;
};

// ---------------------------------------------------------------- functions

// The output that serves a position with `pieces` pieces (2..32).
constexpr int nnue_output_bucket(int pieces) { return (pieces - 1) * NNUE_OUTPUT_BUCKETS / 32; }

// The largest activation the output layer sees.
constexpr int nnue_activation_top(NnueActivation a) {
  return a == NnueActivation::SQUARED_CLIPPED_RELU ? (255 * 255 + 128) >> 8 : NNUE_ACTIVATION_MAX;
}

// The output layer's sum (its bias included) in engine units: over the
// activation's and the output weights' scales, times the file's output scale
// (per mille of the engine unit). Constant divisors: a multiplication, not a
// division, at every node.
constexpr std::int64_t nnue_output_value(std::int64_t sum, NnueActivation a, int scale) {
  if (a == NnueActivation::SQUARED_CLIPPED_RELU)
    return sum * scale * 256 / (std::int64_t(255 * 255) * NNUE_OUTPUT_SCALE);
  return sum * scale / (NNUE_ACTIVATION_MAX * NNUE_OUTPUT_SCALE);
}

// The file's size for a shape.
std::size_t nnue_file_bytes(int king_buckets, int hidden);

// Whether the weights keep every sum of the inference in its integer type:
// each accumulator value in int16 for any set of at most 32 pieces within
// one king bucket, the output layer's sum and bias in int32, and its value
// (nnue_output_value, at the file's scale) times NNUE_MAX_VALUE_FACTOR in
// int.
bool network_weights_in_range(const NnueNetwork& net);

// Reads a network from the bytes of a file. On any fault (size, header,
// hash, weights out of range) returns false with the reason in `reason` and leaves `out` alone.
bool read_network(const unsigned char* data, std::size_t size, NnueNetwork& out, std::string& reason);

// Reads the file at `path` the same way; a file that cannot be read is a
// fault too.
bool read_network_file(const std::string& path, NnueNetwork& out, std::string& reason);

// The network compiled into the binary (net/brunvolt.nnue), read at the
// first call. Its bytes are checked like a file's; a fault there is a build
// error, reported by a fatal message.
const NnueNetwork& builtin_network();
