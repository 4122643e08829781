// The AVX2 path: 256-bit 16-bit multiply-adds of two taps, on pairs. Compiled
// for AVX2; run only where the processor has it.
#include <immintrin.h>

#include "window_paths.h"

namespace {

__m256i load(const std::uint8_t* at) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

void store(std::int32_t* at, __m256i value) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), value);
}

// Eight registers of eight sums, 64 samples, stay in registers while every
// term is added: one load and one multiply-add per register and term.
void sum_pairs_avx2(TapTerm* terms, int count, std::ptrdiff_t samples, std::int32_t* out) {
  constexpr int lanes = 8, registers = 8;
  for (std::ptrdiff_t i = 0; i < samples; i += lanes * registers) {
    __m256i sums[registers];
    for (__m256i& sum : sums) sum = _mm256_setzero_si256();
    for (int t = 0; t < count; ++t) {
      const __m256i weights = _mm256_set1_epi32(static_cast<int>(terms[t].weight));
      const std::uint8_t* at = terms[t].at + 4 * i;
      for (int r = 0; r < registers; ++r)
        sums[r] = _mm256_add_epi32(sums[r], _mm256_madd_epi16(load(at + 32 * r), weights));
    }
    for (int r = 0; r < registers; ++r) store(out + i + lanes * r, sums[r]);
  }
}

bool processor_has_avx2() { return __builtin_cpu_supports("avx2"); }

}  // namespace

// One multiply-add of eight sums per term and eight samples.
extern const WindowPathDescriptor avx2_window_path;
const WindowPathDescriptor avx2_window_path{
    .name = "avx2",
    .processor_runs = processor_has_avx2,
    .lacking = "the processor lacks AVX2",
    .routines = {&avx2_window_path, 2, 4, 64, rearrange_pairs_sse2, sum_pairs_avx2, nullptr},
    .max_weight = 0,
    .heavier_weights = nullptr,
    .multiplies_per_term_sample = 1.0 / 8,
    .compared_only = false,
};
