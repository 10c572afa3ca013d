#include "nnue/nnue_kernels.h"

#include <algorithm>

#include "nnue/nnue_network.h"

#if !defined(BRUNVOLT_PORTABLE_NNUE)
#include <immintrin.h>
#endif

namespace {

using AddRows = void (*)(const std::int16_t*, std::int16_t*, const std::int16_t* const*, int,
                         const std::int16_t* const*, int);
using OutputSum = std::int32_t (*)(const std::int16_t*, const std::int16_t*, const std::int16_t*);

// ---------------------------------------------------------------- portable

void add_rows_portable(const std::int16_t* in, std::int16_t* out, const std::int16_t* const* add, int add_count,
                       const std::int16_t* const* sub, int sub_count) {
  for (int i = 0; i < NNUE_HIDDEN; ++i) {
    int v = in[i];
    for (int k = 0; k < add_count; ++k) v += add[k][i];
    for (int k = 0; k < sub_count; ++k) v -= sub[k][i];
    out[i] = std::int16_t(v);
  }
}

std::int32_t output_sum_portable(const std::int16_t* us, const std::int16_t* them, const std::int16_t* w) {
  std::int32_t sum = 0;
  for (int i = 0; i < NNUE_HIDDEN; ++i) {
    sum += std::clamp<int>(us[i], 0, NNUE_ACTIVATION_MAX) * w[i];
    sum += std::clamp<int>(them[i], 0, NNUE_ACTIVATION_MAX) * w[NNUE_HIDDEN + i];
  }
  return sum;
}

#if !defined(BRUNVOLT_PORTABLE_NNUE)

// ---------------------------------------------------------------- SSE4.1

__attribute__((target("sse4.1"))) void add_rows_sse41(const std::int16_t* in, std::int16_t* out,
                                                      const std::int16_t* const* add, int add_count,
                                                      const std::int16_t* const* sub, int sub_count) {
  for (int i = 0; i < NNUE_HIDDEN; i += 8) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    for (int k = 0; k < add_count; ++k) v = _mm_add_epi16(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(add[k] + i)));
    for (int k = 0; k < sub_count; ++k) v = _mm_sub_epi16(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(sub[k] + i)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), v);
  }
}

__attribute__((target("sse4.1"))) std::int32_t output_sum_sse41(const std::int16_t* us, const std::int16_t* them,
                                                                const std::int16_t* w) {
  const __m128i zero = _mm_setzero_si128(), top = _mm_set1_epi16(NNUE_ACTIVATION_MAX);
  __m128i sum = _mm_setzero_si128();
  for (int half = 0; half < 2; ++half) {
    const std::int16_t* a = half ? them : us;
    const std::int16_t* wh = w + half * NNUE_HIDDEN;
    for (int i = 0; i < NNUE_HIDDEN; i += 8) {
      __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
      x = _mm_min_epi16(_mm_max_epi16(x, zero), top);
      sum = _mm_add_epi32(sum, _mm_madd_epi16(x, _mm_loadu_si128(reinterpret_cast<const __m128i*>(wh + i))));
    }
  }
  sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0x4E));
  sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0xB1));
  return _mm_cvtsi128_si32(sum);
}

// ---------------------------------------------------------------- AVX2

__attribute__((target("avx2"))) void add_rows_avx2(const std::int16_t* in, std::int16_t* out,
                                                   const std::int16_t* const* add, int add_count,
                                                   const std::int16_t* const* sub, int sub_count) {
  for (int i = 0; i < NNUE_HIDDEN; i += 16) {
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
    for (int k = 0; k < add_count; ++k)
      v = _mm256_add_epi16(v, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(add[k] + i)));
    for (int k = 0; k < sub_count; ++k)
      v = _mm256_sub_epi16(v, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sub[k] + i)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), v);
  }
}

__attribute__((target("avx2"))) std::int32_t output_sum_avx2(const std::int16_t* us, const std::int16_t* them,
                                                             const std::int16_t* w) {
  const __m256i zero = _mm256_setzero_si256(), top = _mm256_set1_epi16(NNUE_ACTIVATION_MAX);
  __m256i sum = _mm256_setzero_si256();
  for (int half = 0; half < 2; ++half) {
    const std::int16_t* a = half ? them : us;
    const std::int16_t* wh = w + half * NNUE_HIDDEN;
    for (int i = 0; i < NNUE_HIDDEN; i += 16) {
      __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
      x = _mm256_min_epi16(_mm256_max_epi16(x, zero), top);
      sum = _mm256_add_epi32(sum, _mm256_madd_epi16(x, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(wh + i))));
    }
  }
  __m128i s = _mm_add_epi32(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
  s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0x4E));
  s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0xB1));
  return _mm_cvtsi128_si32(s);
}

#endif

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

struct Kernels {
  NnueKernelSet set;
  AddRows add_rows;
  OutputSum output_sum;
};

Kernels kernels_of([[maybe_unused]] NnueKernelSet set) {
#if !defined(BRUNVOLT_PORTABLE_NNUE)
  if (set == NnueKernelSet::AVX2) return {set, add_rows_avx2, output_sum_avx2};
  if (set == NnueKernelSet::SSE41) return {set, add_rows_sse41, output_sum_sse41};
#endif
  return {NnueKernelSet::PORTABLE, add_rows_portable, output_sum_portable};
}

// Chosen before main runs; changed only by tests, between searches.
Kernels KERNELS = kernels_of(best_nnue_kernels());

}  // namespace

NnueKernelSet best_nnue_kernels() {
  for (NnueKernelSet set : {NnueKernelSet::AVX2, NnueKernelSet::SSE41})
    if (supported(set)) return set;
  return NnueKernelSet::PORTABLE;
}

bool use_nnue_kernels(NnueKernelSet set) {
  if (!supported(set)) return false;
  KERNELS = kernels_of(set);
  return true;
}

NnueKernelSet nnue_kernels_in_use() { return KERNELS.set; }

const char* nnue_kernel_name(NnueKernelSet set) {
  return set == NnueKernelSet::AVX2 ? "AVX2" : set == NnueKernelSet::SSE41 ? "SSE4.1" : "portable";
}

void nnue_add_rows(const std::int16_t* in, std::int16_t* out, const std::int16_t* const* add, int add_count,
                   const std::int16_t* const* sub, int sub_count) {
  KERNELS.add_rows(in, out, add, add_count, sub, sub_count);
}

std::int32_t nnue_output_sum(const std::int16_t* us, const std::int16_t* them, const std::int16_t* weights) {
  return KERNELS.output_sum(us, them, weights);
}
