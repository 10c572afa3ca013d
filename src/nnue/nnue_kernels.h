// The inner loops of the network: row additions into the accumulator and
// the output layer. Three builds of each (portable C++, SSE4.1 and AVX2
// intrinsics), chosen once at start-up by what the processor offers; the
// sanitizer builds have the portable one only.
#pragma once

#include <cstdint>

// ---------------------------------------------------------------- types

enum class NnueKernelSet { PORTABLE, SSE41, AVX2 };

// ---------------------------------------------------------------- functions

// The best set this build and processor support.
NnueKernelSet best_nnue_kernels();
// Switches to `set` if supported (tests compare the sets); returns whether.
bool use_nnue_kernels(NnueKernelSet set);
NnueKernelSet nnue_kernels_in_use();
const char* nnue_kernel_name(NnueKernelSet set);

// One perspective, NNUE_HIDDEN values: out = in + sum of `add` rows - sum of
// `sub` rows (at most two each). `in` and `out` may be the same.
void nnue_add_rows(const std::int16_t* in, std::int16_t* out, const std::int16_t* const* add, int add_count,
                   const std::int16_t* const* sub, int sub_count);

// The output layer's sum: clipped `us` against weights[0..255], clipped
// `them` against weights[256..511], in 32 bits (bias not included).
std::int32_t nnue_output_sum(const std::int16_t* us, const std::int16_t* them, const std::int16_t* weights);
