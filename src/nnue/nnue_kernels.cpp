/*
 * Turns accumulator and output-layer arithmetic into a table of function pointers, indexed by
 * instruction set, width and activation. TABLE is filled during static initialisation and SET is
 * picked after it; a caller then asks nnue_kernels for its entry and calls the three loops through
 * it. The builds must agree bit for bit, because sums written under one set may be updated or read
 * under another. None of them saturates or checks for overflow: they rely on the bounds that
 * network_weights_in_range proves when a network is read.
 */
#include "nnue/nnue_kernels.h"

#include <algorithm>

#if !defined(BRUNVOLT_PORTABLE_NNUE)
#include <immintrin.h>
#endif

namespace {

// The order here, in width_index and in the fill_width calls for TABLE must be the same: a width's
// position is its index in the table.
constexpr int WIDTHS[] = {64, 128, 256, 512, 768, 1024};
constexpr int WIDTH_COUNT = 6;

// The width must be one of the six the loader accepts. The default stands for 1024, and any other
// value would land there too and get loops that run over 1024 values.
int width_index(int hidden) {
  switch (hidden) {
    case 64: return 0;
    case 128: return 1;
    case 256: return 2;
    case 512: return 3;
    case 768: return 4;
    default: return 5;
  }
}

// The squared activation brought back to the clipped one's range: a
// clipped value a (0..255) becomes (a * a + 128) >> 8 (0..254).
constexpr int squared(int a) { return (a * a + 128) >> 8; }

// ---------------------------------------------------------------- portable

template <int H>
void add_rows_portable(const std::int16_t* in, std::int16_t* out, const std::int16_t* const* add, int add_count,
                       const std::int16_t* const* sub, int sub_count) {
  // Each value is read from `in` before the same place in `out` is written, so both may be one
  // array. The rows must not overlap `out`.
  for (int i = 0; i < H; ++i) {
    int v = in[i];
    for (int k = 0; k < add_count; ++k) v += add[k][i];
    for (int k = 0; k < sub_count; ++k) v -= sub[k][i];
    // The sum is formed in int and cut to 16 bits at the end, while the vector builds wrap at each
    // step; modulo 65536 both give the same value, whatever the order of the rows.
    out[i] = std::int16_t(v);
  }
}

// There are no registers to manage by hand here, so the refresh shares the loop of the move update
// and differs in nothing but the counts it is given.
template <int H>
void apply_rows_portable(const std::int16_t* in, std::int16_t* out, const std::int16_t* const* add, int add_count,
                         const std::int16_t* const* sub, int sub_count) {
  add_rows_portable<H>(in, out, add, add_count, sub, sub_count);
}

// `w` holds 2 * H weights of one output bucket, the side to move's half first; swapping `us` and
// `them` changes the result.
template <int H, bool SQUARED>
std::int32_t output_sum_portable(const std::int16_t* us, const std::int16_t* them, const std::int16_t* w) {
  std::int32_t sum = 0;
  for (int i = 0; i < H; ++i) {
    int a = std::clamp<int>(us[i], 0, NNUE_ACTIVATION_MAX), b = std::clamp<int>(them[i], 0, NNUE_ACTIVATION_MAX);
    // With inputs of -20, 100 and 300, clipping gives 0, 100 and 255; squaring then gives 0, 39
    // and 254, as (100 * 100 + 128) >> 8 is 39.
    if (SQUARED) a = squared(a), b = squared(b);
    // The loader bounds the sum of the absolute products plus the bias by INT32_MAX, so no partial
    // sum overflows, in this order or in the vector builds' order.
    sum += a * w[i];
    sum += b * w[H + i];
  }
  return sum;
}

#if !defined(BRUNVOLT_PORTABLE_NNUE)

// ---------------------------------------------------------------- SSE4.1

// Inlined into add_rows_sse41 with a move's usual counts as constants (as
// for AVX2), and with any counts.
template <int H>
__attribute__((target("sse4.1"), always_inline)) inline void add_rows_loop_sse41(
    const std::int16_t* in, std::int16_t* out, const std::int16_t* const* add, int add_count,
    const std::int16_t* const* sub, int sub_count) {
  // Eight int16 values a step; H is a multiple of 64, so no tail is left over. Loads and stores
  // are the unaligned forms, so the arrays need no special alignment.
  for (int i = 0; i < H; i += 8) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    for (int k = 0; k < add_count; ++k) v = _mm_add_epi16(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(add[k] + i)));
    for (int k = 0; k < sub_count; ++k) v = _mm_sub_epi16(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(sub[k] + i)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), v);
  }
}

// The target attribute enables SSE4.1 for this function alone, so the rest of the file still runs
// on a processor without it.
template <int H>
__attribute__((target("sse4.1"))) void add_rows_sse41(const std::int16_t* in, std::int16_t* out,
                                                      const std::int16_t* const* add, int add_count,
                                                      const std::int16_t* const* sub, int sub_count) {
  if (add_count == 1 && sub_count == 1) return add_rows_loop_sse41<H>(in, out, add, 1, sub, 1);
  if (add_count == 1 && sub_count == 2) return add_rows_loop_sse41<H>(in, out, add, 1, sub, 2);
  add_rows_loop_sse41<H>(in, out, add, add_count, sub, sub_count);
}

template <int H>
__attribute__((target("sse4.1"))) void apply_rows_sse41(const std::int16_t* in, std::int16_t* out,
                                                        const std::int16_t* const* add, int add_count,
                                                        const std::int16_t* const* sub, int sub_count) {
  // The values are handled in slices of 64, each loaded once, changed by all the rows and stored
  // once. Going row by row over the full width would load and store the sums again for each row,
  // about 32 times in a full refresh.
  constexpr int TILE = 64;  // eight registers
  static_assert(H % TILE == 0);
  for (int t = 0; t < H; t += TILE) {
    __m128i acc[TILE / 8];
    for (int j = 0; j < TILE / 8; ++j) acc[j] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + t + 8 * j));
    for (int k = 0; k < add_count; ++k) {
      const std::int16_t* r = add[k] + t;
      for (int j = 0; j < TILE / 8; ++j)
        acc[j] = _mm_add_epi16(acc[j], _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + 8 * j)));
    }
    for (int k = 0; k < sub_count; ++k) {
      const std::int16_t* r = sub[k] + t;
      for (int j = 0; j < TILE / 8; ++j)
        acc[j] = _mm_sub_epi16(acc[j], _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + 8 * j)));
    }
    // The slice is stored after its last read of `in`, which keeps in == out valid.
    for (int j = 0; j < TILE / 8; ++j) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + t + 8 * j), acc[j]);
  }
}

template <int H, bool SQUARED>
__attribute__((target("sse4.1"))) std::int32_t output_sum_sse41(const std::int16_t* us, const std::int16_t* them,
                                                                const std::int16_t* w) {
  const __m128i zero = _mm_setzero_si128(), top = _mm_set1_epi16(NNUE_ACTIVATION_MAX), half = _mm_set1_epi16(128);
  __m128i sum = _mm_setzero_si128();
  for (int side = 0; side < 2; ++side) {
    const std::int16_t* a = side ? them : us;
    const std::int16_t* wh = w + side * H;
    for (int i = 0; i < H; i += 8) {
      __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
      x = _mm_min_epi16(_mm_max_epi16(x, zero), top);
      // x * x fits 16 bits unsigned; + 128 stays below 65536.
      if (SQUARED) x = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(x, x), half), 8);
      // madd multiplies signed 16-bit pairs and adds neighbours into 32 bits. The activations are
      // at most 255, so they count as positive, and a pair's sum is far from overflowing.
      sum = _mm_add_epi32(sum, _mm_madd_epi16(x, _mm_loadu_si128(reinterpret_cast<const __m128i*>(wh + i))));
    }
  }
  // Adds the four lanes into the lowest: 0x4E swaps the 64-bit halves, 0xB1 the neighbours. From
  // 1, 2, 3, 4 the first step gives 4, 6, 4, 6 and the second 10 in each lane.
  sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0x4E));
  sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0xB1));
  return _mm_cvtsi128_si32(sum);
}

// ---------------------------------------------------------------- AVX2

// A move's usual changes, one row added and one or two taken off: inlined
// into add_rows_avx2 with those counts as constants, the loops over the rows
// unroll; other counts take the same loop as it is.
template <int H>
__attribute__((target("avx2"), always_inline)) inline void add_rows_loop_avx2(
    const std::int16_t* in, std::int16_t* out, const std::int16_t* const* add, int add_count,
    const std::int16_t* const* sub, int sub_count) {
  for (int i = 0; i < H; i += 16) {
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
    for (int k = 0; k < add_count; ++k)
      v = _mm256_add_epi16(v, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(add[k] + i)));
    for (int k = 0; k < sub_count; ++k)
      v = _mm256_sub_epi16(v, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sub[k] + i)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), v);
  }
}

template <int H>
__attribute__((target("avx2"))) void add_rows_avx2(const std::int16_t* in, std::int16_t* out,
                                                   const std::int16_t* const* add, int add_count,
                                                   const std::int16_t* const* sub, int sub_count) {
  if (add_count == 1 && sub_count == 1) return add_rows_loop_avx2<H>(in, out, add, 1, sub, 1);
  if (add_count == 1 && sub_count == 2) return add_rows_loop_avx2<H>(in, out, add, 1, sub, 2);
  add_rows_loop_avx2<H>(in, out, add, add_count, sub, sub_count);
}

template <int H>
__attribute__((target("avx2"))) void apply_rows_avx2(const std::int16_t* in, std::int16_t* out,
                                                     const std::int16_t* const* add, int add_count,
                                                     const std::int16_t* const* sub, int sub_count) {
  // Eight registers of 16 values; a width of 64 fills just four, so the slice shrinks to H. Width
  // 768 takes six slices.
  constexpr int TILE = H < 128 ? H : 128;  // eight registers
  static_assert(H % TILE == 0);
  for (int t = 0; t < H; t += TILE) {
    __m256i acc[TILE / 16];
    for (int j = 0; j < TILE / 16; ++j) acc[j] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + t + 16 * j));
    for (int k = 0; k < add_count; ++k) {
      const std::int16_t* r = add[k] + t;
      for (int j = 0; j < TILE / 16; ++j)
        acc[j] = _mm256_add_epi16(acc[j], _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r + 16 * j)));
    }
    for (int k = 0; k < sub_count; ++k) {
      const std::int16_t* r = sub[k] + t;
      for (int j = 0; j < TILE / 16; ++j)
        acc[j] = _mm256_sub_epi16(acc[j], _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r + 16 * j)));
    }
    for (int j = 0; j < TILE / 16; ++j) _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + t + 16 * j), acc[j]);
  }
}

template <int H, bool SQUARED>
__attribute__((target("avx2"))) std::int32_t output_sum_avx2(const std::int16_t* us, const std::int16_t* them,
                                                             const std::int16_t* w) {
  const __m256i zero = _mm256_setzero_si256(), top = _mm256_set1_epi16(NNUE_ACTIVATION_MAX),
                half = _mm256_set1_epi16(128);
  // Both halves in one pass, each into its own sum: two independent chains.
  __m256i sum_us = _mm256_setzero_si256(), sum_them = _mm256_setzero_si256();
  for (int i = 0; i < H; i += 16) {
    __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(us + i));
    __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(them + i));
    x = _mm256_min_epi16(_mm256_max_epi16(x, zero), top);
    y = _mm256_min_epi16(_mm256_max_epi16(y, zero), top);
    if (SQUARED) {
      // The shift must be the logical one: 255 * 255 + 128 = 65153 has its top bit set, and an
      // arithmetic shift would make it negative instead of 254.
      x = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(x, x), half), 8);
      y = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(y, y), half), 8);
    }
    sum_us = _mm256_add_epi32(sum_us, _mm256_madd_epi16(x, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + i))));
    sum_them =
        _mm256_add_epi32(sum_them, _mm256_madd_epi16(y, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + H + i))));
  }
  const __m256i sum = _mm256_add_epi32(sum_us, sum_them);
  // Folds the upper 128 bits onto the lower, then adds the four lanes left as the SSE4.1 build
  // does.
  __m128i s = _mm_add_epi32(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
  s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0x4E));
  s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0xB1));
  return _mm_cvtsi128_si32(s);
}

#endif

// True means that both this build and the processor can run the set. PORTABLE passes in either
// build, so there is a set to fall back on.
bool supported(NnueKernelSet set) {
#if defined(BRUNVOLT_PORTABLE_NNUE)
  return set == NnueKernelSet::PORTABLE;
#else
  switch (set) {
    case NnueKernelSet::AVX2:
      return __builtin_cpu_supports("avx2");
    case NnueKernelSet::SSE41:
      return __builtin_cpu_supports("sse4.1");
    default:
      return true;
  }
#endif
}

struct Table {
  // The first index is the value of NnueKernelSet and the last that of NnueActivation (1:
  // squared), so reordering either enum means changing fill_width.
  NnueKernels k[3][WIDTH_COUNT][2];  // [set][width][activation]
};

template <int H>
void fill_width(Table& table, int w) {
  auto& t = table.k;
  t[0][w][0] = {add_rows_portable<H>, apply_rows_portable<H>, output_sum_portable<H, false>};
  t[0][w][1] = {add_rows_portable<H>, apply_rows_portable<H>, output_sum_portable<H, true>};
#if !defined(BRUNVOLT_PORTABLE_NNUE)
  // Taking the addresses runs none of the instructions, so the table can be filled on a processor
  // that lacks them.
  t[1][w][0] = {add_rows_sse41<H>, apply_rows_sse41<H>, output_sum_sse41<H, false>};
  t[1][w][1] = {add_rows_sse41<H>, apply_rows_sse41<H>, output_sum_sse41<H, true>};
  t[2][w][0] = {add_rows_avx2<H>, apply_rows_avx2<H>, output_sum_avx2<H, false>};
  t[2][w][1] = {add_rows_avx2<H>, apply_rows_avx2<H>, output_sum_avx2<H, true>};
#else
  // The portable build fills the other two sets with the same functions, which leaves no null
  // entry in the table.
  for (int a = 0; a < 2; ++a) t[1][w][a] = t[2][w][a] = t[0][w][a];
#endif
}

// Defined before SET, so it is initialised first. Static initialisers in other source files cannot
// count on either being ready.
const Table TABLE = [] {
  Table t{};
  fill_width<64>(t, 0);
  fill_width<128>(t, 1);
  fill_width<256>(t, 2);
  fill_width<512>(t, 3);
  fill_width<768>(t, 4);
  fill_width<1024>(t, 5);
  return t;
}();

// Chosen before main runs; changed only by tests, between searches.
NnueKernelSet SET = best_nnue_kernels();

}  // namespace

// Ties the widest kernel to the constant that sizes the evaluation's stack arrays: a wider network
// needs both changed together.
static_assert(WIDTHS[WIDTH_COUNT - 1] == NNUE_MAX_HIDDEN);

NnueKernelSet best_nnue_kernels() {
  // Tried from the widest registers down; the first supported set wins.
  for (NnueKernelSet set : {NnueKernelSet::AVX2, NnueKernelSet::SSE41})
    if (supported(set)) return set;
  return NnueKernelSet::PORTABLE;
}

// A refusal leaves the set in use as it was. SET is a plain variable without a lock, so no search
// may be running during the call.
bool use_nnue_kernels(NnueKernelSet set) {
  if (!supported(set)) return false;
  SET = set;
  return true;
}

NnueKernelSet nnue_kernels_in_use() { return SET; }

const char* nnue_kernel_name(NnueKernelSet set) {
  return set == NnueKernelSet::AVX2 ? "AVX2" : set == NnueKernelSet::SSE41 ? "SSE4.1" : "portable";
}

// The reference points into TABLE and stays valid until the program ends, but it is bound to the
// set in use at the call: a later use_nnue_kernels does not change an entry already held.
const NnueKernels& nnue_kernels(int hidden, NnueActivation activation) {
  return TABLE.k[int(SET)][width_index(hidden)][int(activation)];
}
