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

// Two output rows at once, four registers of eight sums each, 32 samples:
// every element loaded feeds a multiply-add of each row whose window holds
// its source row, so a window row costs half a load per multiply-add where
// it is shared. A group's elements lie 24 bytes after the previous group's,
// and three loads in eight cross a cache line, taking two load slots: one
// row's loads alone would outrun the multiply-adds. The twelve registers of
// sums, two of weights, the element and a product fill the sixteen.
constexpr int pair_lanes = 8, pair_registers = 4;

template <bool first, bool second>
void add_term_pairs(const TapTermPair* term, const TapTermPair* end, std::ptrdiff_t i,
                    __m256i (&first_sums)[pair_registers],
                    __m256i (&second_sums)[pair_registers]) {
  for (; term != end; ++term) {
    const std::uint8_t* at = term->at + 4 * i;
    const __m256i first_weights = _mm256_set1_epi32(static_cast<int>(term->first));
    const __m256i second_weights = _mm256_set1_epi32(static_cast<int>(term->second));
    for (int r = 0; r < pair_registers; ++r) {
      __m256i element = load(at + 32 * r);
      // In a register for both rows: the compiler would otherwise fold the
      // load into each multiply-add, loading it twice.
      asm("" : "+x"(element));
      if constexpr (first)
        first_sums[r] = _mm256_add_epi32(first_sums[r], _mm256_madd_epi16(element, first_weights));
      if constexpr (second)
        second_sums[r] =
            _mm256_add_epi32(second_sums[r], _mm256_madd_epi16(element, second_weights));
    }
  }
}

void sum_term_pairs_avx2(const TermPairs& terms, std::ptrdiff_t samples, std::int32_t* first_out,
                         std::int32_t* second_out) {
  const TapTermPair* const first_only = terms.terms;
  const TapTermPair* const both = first_only + terms.first_only;
  const TapTermPair* const second_only = both + terms.both;
  const TapTermPair* const end = second_only + terms.second_only;
  for (std::ptrdiff_t i = 0; i < samples; i += pair_lanes * pair_registers) {
    __m256i first_sums[pair_registers], second_sums[pair_registers];
    for (int r = 0; r < pair_registers; ++r) first_sums[r] = second_sums[r] = _mm256_setzero_si256();
    add_term_pairs<true, false>(first_only, both, i, first_sums, second_sums);
    add_term_pairs<true, true>(both, second_only, i, first_sums, second_sums);
    add_term_pairs<false, true>(second_only, end, i, first_sums, second_sums);
    for (int r = 0; r < pair_registers; ++r) {
      store(first_out + i + pair_lanes * r, first_sums[r]);
      store(second_out + i + pair_lanes * r, second_sums[r]);
    }
  }
}

bool processor_has_avx2() { return __builtin_cpu_supports("avx2"); }

}  // namespace

// One multiply-add of eight sums per term and eight samples; two output rows
// share each load.
extern const WindowPathDescriptor avx2_window_path;
const WindowPathDescriptor avx2_window_path{
    .name = "avx2",
    .processor_runs = processor_has_avx2,
    .lacking = "the processor lacks AVX2",
    .routines = {&avx2_window_path, 2, 4, 64, rearrange_pairs_sse2, sum_pairs_avx2, nullptr, 0,
                 sum_term_pairs_avx2},
    .max_weight = 0,
    .heavier_weights = nullptr,
    .multiplies_per_term_sample = 1.0 / 8,
    .multiply_instruction = "vpmaddwd ymm",
    .loads_per_term_sample = 1.0 / 8,
    .load_bytes = 32,
    .compared_only = false,
};
