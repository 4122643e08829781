// The AVX2 path of 16-bit weights: 256-bit 16-bit multiply-adds of two taps,
// on pairs, for the weights heavier than the AVX2 byte path holds; and the
// division of both. Compiled for AVX2; run only where the processor has it.
#include <immintrin.h>

#include "term_pairs.h"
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

// Two output rows at once (term_pairs.h), up to six registers of eight sums
// each, 48 samples, then the rest 16 at a time. A group's elements lie 24
// bytes after the previous group's, and three loads in eight cross a cache
// line, taking two load slots: one row's loads alone would outrun the
// multiply-adds. The twelve registers of sums, two of weights, the element
// and a product fill the sixteen; the fewer the registers, the more weights
// are broadcast per multiply-add, on the same ports.
struct PairOps {
  using Vector = __m256i;
  static constexpr int lanes = 8, wide = 6, narrow = 2;
  static Vector zero() { return _mm256_setzero_si256(); }
  static Vector load(const std::uint8_t* at) { return ::load(at); }
  static Vector broadcast(std::uint32_t weight) {
    return _mm256_set1_epi32(static_cast<int>(weight));
  }
  static Vector multiply_add(Vector sum, Vector element, Vector weights) {
    return _mm256_add_epi32(sum, _mm256_madd_epi16(element, weights));
  }
  static void store(std::int32_t* out, Vector sums) { ::store(out, sums); }
};

// Sixteen positions at a time from one register whose low half holds the
// bytes from position e and whose high half those from e + 4: a shuffle
// within each half picks, for the positions e to e + 7 and then e + 8 to
// e + 15, bytes p and p + 3 of each position p with zeros between, the pairs
// in position order. Half the shuffles of the SSE2 rearrangement's unpacks.
void rearrange_pairs_avx2(const std::uint8_t* padded, std::ptrdiff_t count, std::uint8_t* out) {
  constexpr char z = -128;  // a shuffle's zero
  const __m256i first = _mm256_setr_epi8(0, z, 3, z, 1, z, 4, z, 2, z, 5, z, 3, z, 6, z,  //
                                         0, z, 3, z, 1, z, 4, z, 2, z, 5, z, 3, z, 6, z);
  const __m256i second = _mm256_setr_epi8(8, z, 11, z, 9, z, 12, z, 10, z, 13, z, 11, z, 14, z,  //
                                          8, z, 11, z, 9, z, 12, z, 10, z, 13, z, 11, z, 14, z);
  for (std::ptrdiff_t e = 0; e < count; e += 16, out += 64) {
    const __m256i bytes = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(padded + e))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(padded + e + 4)), 1);
    store(reinterpret_cast<std::int32_t*>(out), _mm256_shuffle_epi8(bytes, first));
    store(reinterpret_cast<std::int32_t*>(out + 32), _mm256_shuffle_epi8(bytes, second));
  }
}

// Eight pixels at a time: each weight spread over its pixel's three samples
// by a permutation, then single-precision division, exact for sums below 2^24
// (weights up to 2^24 / 255, all those of a radius of 8); the 24 quotients
// packed to bytes. Heavier weights, of large radii, and the last pixels take
// integer division.
}  // namespace

void divide_avx2(const std::int32_t* channel, const std::int32_t* weight, int pixels,
                 std::uint8_t* out) {
  constexpr int lanes = 8;
  const __m256i spread[3] = {_mm256_setr_epi32(0, 0, 0, 1, 1, 1, 2, 2),
                             _mm256_setr_epi32(2, 3, 3, 3, 4, 4, 4, 5),
                             _mm256_setr_epi32(5, 5, 6, 6, 6, 7, 7, 7)};
  // Packing works within 128-bit halves: this puts the quotients' 4-byte
  // groups back in order.
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  const __m256i single_limit = _mm256_set1_epi32(((1 << 24) - 1) / 255);
  const auto integer_division = [&](int i) {
    for (int s = 0; s < 3; ++s)
      out[3 * i + s] = static_cast<std::uint8_t>(channel[3 * i + s] / weight[i]);
  };
  int i = 0;
  for (; i + lanes <= pixels; i += lanes) {
    const __m256i weights = load(reinterpret_cast<const std::uint8_t*>(weight + i));
    if (const __m256i heavy = _mm256_cmpgt_epi32(weights, single_limit); !_mm256_testz_si256(heavy, heavy)) {
      for (int k = i; k < i + lanes; ++k) integer_division(k);
      continue;
    }
    __m256i quotients[3];
    for (int k = 0; k < 3; ++k) {
      const __m256 divisors = _mm256_cvtepi32_ps(_mm256_permutevar8x32_epi32(weights, spread[k]));
      const __m256 sums = _mm256_cvtepi32_ps(
          load(reinterpret_cast<const std::uint8_t*>(channel + 3 * i + lanes * k)));
      quotients[k] = _mm256_cvttps_epi32(_mm256_div_ps(sums, divisors));
    }
    const __m256i bytes = _mm256_permutevar8x32_epi32(
        _mm256_packus_epi16(_mm256_packus_epi32(quotients[0], quotients[1]),
                            _mm256_packus_epi32(quotients[2], _mm256_setzero_si256())),
        order);
    std::uint8_t* at = out + 3 * i;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm256_castsi256_si128(bytes));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(at + 16), _mm256_extracti128_si256(bytes, 1));
  }
  for (; i < pixels; ++i) integer_division(i);
}

namespace {

bool processor_has_avx2() { return __builtin_cpu_supports("avx2"); }

}  // namespace

// One multiply-add of eight sums per term and eight samples; two output rows
// share each load.
extern const WindowPathDescriptor avx2_pairs_window_path;
const WindowPathDescriptor avx2_pairs_window_path{
    .name = "avx2-pairs",
    .processor_runs = processor_has_avx2,
    .lacking = "the processor lacks AVX2",
    .routines = {.path = &avx2_pairs_window_path,
                 .taps_per_group = 2,
                 .element_bytes = 4,
                 .chunk_samples = 64,
                 .rearrange = rearrange_pairs_avx2,
                 .sum_terms = sum_pairs_avx2,
                 .divide = divide_avx2,
                 .byte_weight_max = 0,
                 .sum_term_pairs = sum_term_pairs<PairOps>},
    .max_weight = 0,
    .heavier_weights = nullptr,
};
