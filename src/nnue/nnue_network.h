// The evaluation network: its shape, its weights, and the file that holds
// them (written by tools/train_nnue.py).
//
// Inputs: 768 piece-square features per perspective, index
//   (piece's colour is the perspective's ? 0 : 1) * 384 + (kind - 1) * 64 + square,
// with the square mirrored vertically (s ^ 56) for Black's perspective, so
// a position and its colour-flipped mirror read the same features.
// A feature transformer (int16 weights and biases, scale 255) gives each
// perspective 256 values; clipped to 0..255 and taken side to move first,
// they feed one of 8 outputs, chosen by the number of pieces on the board
// ((pieces - 1) / 4), with int16 weights (scale 1024) and an int32 bias
// (scale 255 * 1024). The value in engine units is output * 1000 / (255 * 1024).
//
// The file, little-endian: "BVNN", version 2, inputs 768, hidden 256,
// outputs 8 (four uint32), the transformer weights [768][256], its biases
// [256], the output weights [8][512], the output biases [8] (int32), and the
// FNV-1a hash (uint32) of everything before it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// ---------------------------------------------------------------- constants

constexpr int NNUE_INPUTS = 768;
constexpr int NNUE_HIDDEN = 256;
constexpr int NNUE_ACTIVATION_MAX = 255;  // the transformer's scale
constexpr int NNUE_OUTPUT_SCALE = 1024;  // weights up to 8.0: the sum stays within 31 bits
constexpr int NNUE_EVAL_SCALE = 1000;  // engine units of an unquantised output of 1.0
constexpr int NNUE_OUTPUT_BUCKETS = 8;
constexpr int NNUE_MAX_PIECES = 32;  // a legal set-up has at most 16 a side
constexpr std::uint32_t NNUE_VERSION = 2;
constexpr std::size_t NNUE_FILE_BYTES = 20 + 2 * (NNUE_INPUTS * NNUE_HIDDEN + NNUE_HIDDEN) +
                                        NNUE_OUTPUT_BUCKETS * (2 * 2 * NNUE_HIDDEN + 4) + 4;

// ---------------------------------------------------------------- types

struct NnueNetwork {
  alignas(64) std::int16_t feature_weights[NNUE_INPUTS][NNUE_HIDDEN];
  alignas(64) std::int16_t feature_biases[NNUE_HIDDEN];
  alignas(64) std::int16_t output_weights[NNUE_OUTPUT_BUCKETS][2 * NNUE_HIDDEN];  // side to move's half first
  std::int32_t output_biases[NNUE_OUTPUT_BUCKETS];
};

// ---------------------------------------------------------------- functions

// The output that serves a position with `pieces` pieces (2..32).
constexpr int nnue_output_bucket(int pieces) { return (pieces - 1) * NNUE_OUTPUT_BUCKETS / 32; }

// Whether the weights keep every sum of the inference in its integer type:
// each accumulator value in int16 for any set of at most 32 pieces, the
// output layer's sum and bias in int32.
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
