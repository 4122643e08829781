// The 16-bit paths' rearrangement of source rows, and the SSE2 path, in 128
// bits on pairs. Compiled for the x86-64 baseline, so every x86-64 processor
// runs it.
#include <emmintrin.h>

#include <cstring>

#include "term_pairs.h"
#include "window_paths.h"

namespace {

__m128i load(const std::uint8_t* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

void store(std::uint8_t* at, __m128i value) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(at), value);
}

// Eight registers of four sums, 32 samples, stay in registers while every
// term is added: one load and one multiply-add per register and term.
void sum_pairs_sse2(TapTerm* terms, int count, std::ptrdiff_t samples, std::int32_t* out) {
  constexpr int lanes = 4, registers = 8;
  for (std::ptrdiff_t i = 0; i < samples; i += lanes * registers) {
    __m128i sums[registers];
    for (__m128i& sum : sums) sum = _mm_setzero_si128();
    for (int t = 0; t < count; ++t) {
      const __m128i weights = _mm_set1_epi32(static_cast<int>(terms[t].weight));
      const std::uint8_t* at = terms[t].at + 4 * i;
      for (int r = 0; r < registers; ++r)
        sums[r] = _mm_add_epi32(sums[r], _mm_madd_epi16(load(at + 16 * r), weights));
    }
    for (int r = 0; r < registers; ++r)
      store(reinterpret_cast<std::uint8_t*>(out + i + lanes * r), sums[r]);
  }
}

// Two output rows at once (term_pairs.h), six registers of four sums each,
// 24 samples, then the rest 8 at a time: a load for two multiply-adds, which
// one row's 16-byte loads, a quarter of them across a cache line, would
// outrun. The twelve registers of sums, two of weights, the element and a
// product fill the sixteen.
struct PairOps {
  using Vector = __m128i;
  static constexpr int lanes = 4, wide = 6, narrow = 2;
  static Vector zero() { return _mm_setzero_si128(); }
  static Vector load(const std::uint8_t* at) { return ::load(at); }
  static Vector broadcast(std::uint32_t weight) { return _mm_set1_epi32(static_cast<int>(weight)); }
  static Vector multiply_add(Vector sum, Vector element, Vector weights) {
    return _mm_add_epi32(sum, _mm_madd_epi16(element, weights));
  }
  static void store(std::int32_t* out, Vector sums) {
    ::store(reinterpret_cast<std::uint8_t*>(out), sums);
  }
};

}  // namespace

// Four pixels at a time: each weight spread over its pixel's three samples
// by a shuffle, then single-precision division, exact for sums below 2^24
// (weights up to 2^24 / 255, all those of a radius of 8); the 12 quotients
// packed to bytes. Heavier weights, of large radii, and the last pixels take
// integer division.
void divide_sse2(const std::int32_t* channel, const std::int32_t* weight, int pixels,
                 std::uint8_t* out) {
  constexpr int lanes = 4;
  const __m128i single_limit = _mm_set1_epi32(((1 << 24) - 1) / 255);
  const auto integer_division = [&](int i) {
    for (int s = 0; s < 3; ++s)
      out[3 * i + s] = static_cast<std::uint8_t>(channel[3 * i + s] / weight[i]);
  };
  const auto samples = [](const std::int32_t* at) {
    return _mm_cvtepi32_ps(load(reinterpret_cast<const std::uint8_t*>(at)));
  };
  int i = 0;
  for (; i + lanes <= pixels; i += lanes) {
    const __m128i weights = load(reinterpret_cast<const std::uint8_t*>(weight + i));
    if (_mm_movemask_epi8(_mm_cmpgt_epi32(weights, single_limit)) != 0) {
      for (int k = i; k < i + lanes; ++k) integer_division(k);
      continue;
    }
    const __m128 divisors[3] = {_mm_cvtepi32_ps(_mm_shuffle_epi32(weights, _MM_SHUFFLE(1, 0, 0, 0))),
                                _mm_cvtepi32_ps(_mm_shuffle_epi32(weights, _MM_SHUFFLE(2, 2, 1, 1))),
                                _mm_cvtepi32_ps(_mm_shuffle_epi32(weights, _MM_SHUFFLE(3, 3, 3, 2)))};
    __m128i quotients[3];
    for (int k = 0; k < 3; ++k)
      quotients[k] =
          _mm_cvttps_epi32(_mm_div_ps(samples(channel + 3 * i + lanes * k), divisors[k]));
    const __m128i bytes =
        _mm_packus_epi16(_mm_packs_epi32(quotients[0], quotients[1]),
                         _mm_packs_epi32(quotients[2], _mm_setzero_si128()));
    std::uint8_t* at = out + 3 * i;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(at), bytes);
    const auto last = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(bytes, 8)));
    std::memcpy(at + 8, &last, sizeof last);
  }
  for (; i < pixels; ++i) integer_division(i);
}


// Sixteen positions at a time: interleaving the bytes of positions e and e + 3,
// then with zeros, gives the 16-bit pairs in position order.
void rearrange_pairs_sse2(const std::uint8_t* padded, std::ptrdiff_t count, std::uint8_t* out) {
  const __m128i zero = _mm_setzero_si128();
  for (std::ptrdiff_t e = 0; e < count; e += 16, out += 64) {
    const __m128i first = load(padded + e), second = load(padded + e + 3);
    const __m128i low = _mm_unpacklo_epi8(first, second), high = _mm_unpackhi_epi8(first, second);
    store(out, _mm_unpacklo_epi8(low, zero));
    store(out + 16, _mm_unpackhi_epi8(low, zero));
    store(out + 32, _mm_unpacklo_epi8(high, zero));
    store(out + 48, _mm_unpackhi_epi8(high, zero));
  }
}

// One multiply-add of four sums per term and four samples; two output rows
// share each load.
extern const WindowPathDescriptor sse2_window_path;
const WindowPathDescriptor sse2_window_path{
    .name = "sse2",
    .processor_runs = nullptr,
    .lacking = "",
    .routines = {.path = &sse2_window_path,
                 .taps_per_group = 2,
                 .element_bytes = 4,
                 .chunk_samples = 32,
                 .rearrange = rearrange_pairs_sse2,
                 .sum_terms = sum_pairs_sse2,
                 .divide = divide_sse2,
                 .byte_weight_max = 0,
                 .sum_term_pairs = sum_term_pairs<PairOps>},
    .max_weight = 0,
    .heavier_weights = nullptr,
};
