// The inner loops of the network: row additions into the accumulator (a few
// rows for a move, many for a refresh), and the output layer. Three builds of each
// (portable C++, SSE4.1 and AVX2 intrinsics), chosen once at start-up by
// what the processor offers; the sanitizer builds have the portable one
// only. Each is compiled for every supported width and activation, so the
// loops run with constant bounds; the evaluation picks the set of its
// network once, at its top.
#pragma once

#include <cstdint>

#include "nnue/nnue_network.h"

// ---------------------------------------------------------------- types

enum class NnueKernelSet { PORTABLE, SSE41, AVX2 };

struct NnueKernels {
  // One perspective's values: out = in + the `add` rows - the `sub` rows
  // (at most two each). `in` and `out` may be the same.
  void (*add_rows)(const std::int16_t* in, std::int16_t* out, const std::int16_t* const* add, int add_count,
                   const std::int16_t* const* sub, int sub_count);
  // The same for any number of rows (a refresh), a slice of the values
  // kept in registers across all of them.
  void (*apply_rows)(const std::int16_t* in, std::int16_t* out, const std::int16_t* const* add, int add_count,
                     const std::int16_t* const* sub, int sub_count);
  // The output layer's sum: the activations of `us` against weights[0..H),
  // of `them` against weights[H..2H), in 32 bits (bias not included).
  std::int32_t (*output_sum)(const std::int16_t* us, const std::int16_t* them, const std::int16_t* weights);
};

// ---------------------------------------------------------------- functions

// The best set this build and processor support.
NnueKernelSet best_nnue_kernels();
// Switches to `set` if supported (tests compare the sets); returns whether.
bool use_nnue_kernels(NnueKernelSet set);
NnueKernelSet nnue_kernels_in_use();
const char* nnue_kernel_name(NnueKernelSet set);

// The set in use, for a network of this width (one the loader accepts) and
// activation.
const NnueKernels& nnue_kernels(int hidden, NnueActivation activation);
