// The AVX-512 VNNI path's rearrangement, sums and division. Compiled for
// AVX-512 with VNNI; run only where the processor has them. Where an
// instruction has a masked form, the masked form with every lane kept stands
// for the plain one, whose undefined source draws a compiler's warning.
#include <immintrin.h>

#include <array>
#include <cstdint>

#include "window_paths.h"

namespace {

constexpr int lanes = 16, registers = 8;
using Sums = __m512i[registers];

// Calls use(r, element) for the eight registers of elements of a term, 128
// consecutive samples, whose elements start `shift` elements past a cache
// line, or anywhere for a negative shift. Rearranged rows start on cache lines
// and a group's elements 12 elements after the previous group's, so most
// groups start inside a line, and loads across two lines would take two load
// slots each: the elements are built from aligned loads instead, each
// register's from two neighbouring lines by one shift, on another port than
// the dot products.
template <int shift, class Use>
void each_element(const std::uint8_t* at, Use use) {
  if constexpr (shift < 0) {
    for (int r = 0; r < registers; ++r) use(r, _mm512_loadu_si512(at + 64 * r));
  } else if constexpr (shift == 0) {
    for (int r = 0; r < registers; ++r) use(r, _mm512_load_si512(at + 64 * r));
  } else {
    const std::uint8_t* line = at - 4 * shift;
    __m512i low = _mm512_load_si512(line);
    for (int r = 0; r < registers; ++r) {
      const __m512i high = _mm512_load_si512(line + 64 * (r + 1));
      use(r, _mm512_maskz_alignr_epi32(0xFFFF, high, low, shift));
      low = high;
    }
  }
}

__m512i broadcast(std::uint32_t weight) { return _mm512_set1_epi32(static_cast<int>(weight)); }

// Adds the terms [begin, end), whose elements all start `shift` elements past
// a cache line, to the sums of the 128 samples from sample i.
template <int shift>
void add_terms(Sums& sums, const TapTerm* begin, const TapTerm* end, std::ptrdiff_t i) {
  for (const TapTerm* term = begin; term != end; ++term) {
    const __m512i weights = broadcast(term->weight);
    each_element<shift>(term->at + 4 * i, [&](int r, __m512i element) {
      sums[r] = _mm512_dpbusd_epi32(sums[r], element, weights);
    });
  }
}

// As add_terms, for two rows: each element, loaded and shifted once, weighed
// for the first row, the second, or both.
template <int shift, bool first, bool second>
void add_term_pairs(Sums& first_sums, Sums& second_sums, const TapTermPair* begin,
                    const TapTermPair* end, std::ptrdiff_t i) {
  for (const TapTermPair* term = begin; term != end; ++term) {
    const __m512i first_weights = broadcast(term->first);
    const __m512i second_weights = broadcast(term->second);
    each_element<shift>(term->at + 4 * i, [&](int r, __m512i element) {
      if constexpr (first) first_sums[r] = _mm512_dpbusd_epi32(first_sums[r], element, first_weights);
      if constexpr (second)
        second_sums[r] = _mm512_dpbusd_epi32(second_sums[r], element, second_weights);
    });
  }
}

// The terms of one kind (the first row's alone, both rows', the second's
// alone), in runs of one place from `terms`.
template <bool first, bool second>
void add_term_pair_runs(Sums& first_sums, Sums& second_sums, const TapTermPair* terms,
                        const std::array<int, term_places + 1>& run, std::ptrdiff_t i) {
  add_term_pairs<0, first, second>(first_sums, second_sums, terms + run[0], terms + run[1], i);
  add_term_pairs<4, first, second>(first_sums, second_sums, terms + run[1], terms + run[2], i);
  add_term_pairs<8, first, second>(first_sums, second_sums, terms + run[2], terms + run[3], i);
  add_term_pairs<12, first, second>(first_sums, second_sums, terms + run[3], terms + run[4], i);
  add_term_pairs<-1, first, second>(first_sums, second_sums, terms + run[4], terms + run[5], i);
}

// Sixteen positions at a time from one load of the 64 bytes from position e:
// a permutation of 4-byte words gives 16-byte lane k the bytes from e + 4 k,
// and a shuffle within each lane picks bytes 0, 3, 6, 9, then 1, 4, 7, 10 and
// so on, the quads of positions e + 4 k to e + 4 k + 3.
void rearrange_quads_avx512(const std::uint8_t* padded, std::ptrdiff_t count, std::uint8_t* out) {
  const __m512i words = _mm512_set_epi32(6, 5, 4, 3, 5, 4, 3, 2, 4, 3, 2, 1, 3, 2, 1, 0);
  const __m512i bytes = _mm512_maskz_broadcast_i32x4(
      0xFFFF, _mm_setr_epi8(0, 3, 6, 9, 1, 4, 7, 10, 2, 5, 8, 11, 3, 6, 9, 12));
  for (std::ptrdiff_t e = 0; e < count; e += 16, out += 64) {
    const __m512i lanes =
        _mm512_maskz_permutexvar_epi32(0xFFFF, words, _mm512_loadu_si512(padded + e));
    _mm512_storeu_si512(out, _mm512_shuffle_epi8(lanes, bytes));
  }
}

// Sixteen pixels at a time: each weight spread over its pixel's three samples
// by a permutation, then single-precision division, exact for sums below 2^24,
// as those of the radii whose weights fit in bytes are.
void divide_avx512(const std::int32_t* channel, const std::int32_t* weight, int pixels,
                   std::uint8_t* out) {
  const __m512i spread[3] = {
      _mm512_set_epi32(5, 4, 4, 4, 3, 3, 3, 2, 2, 2, 1, 1, 1, 0, 0, 0),
      _mm512_set_epi32(10, 10, 9, 9, 9, 8, 8, 8, 7, 7, 7, 6, 6, 6, 5, 5),
      _mm512_set_epi32(15, 15, 15, 14, 14, 14, 13, 13, 13, 12, 12, 12, 11, 11, 11, 10)};
  int i = 0;
  for (; i + lanes <= pixels; i += lanes) {
    const __m512 weights = _mm512_maskz_cvtepi32_ps(0xFFFF, _mm512_loadu_si512(weight + i));
    for (int k = 0; k < 3; ++k) {
      const __m512 divisors = _mm512_maskz_permutexvar_ps(0xFFFF, spread[k], weights);
      const __m512 sums =
          _mm512_maskz_cvtepi32_ps(0xFFFF, _mm512_loadu_si512(channel + 3 * i + lanes * k));
      const __m512i quotients =
          _mm512_maskz_cvttps_epi32(0xFFFF, _mm512_maskz_div_ps(0xFFFF, sums, divisors));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * i + lanes * k),
                       _mm512_maskz_cvtepi32_epi8(0xFFFF, quotients));
    }
  }
  for (; i < pixels; ++i)
    for (int s = 0; s < 3; ++s)
      out[3 * i + s] = static_cast<std::uint8_t>(
          static_cast<int>(static_cast<float>(channel[3 * i + s]) / static_cast<float>(weight[i])));
}

// Eight registers of sixteen sums, 128 samples, stay in registers while every
// term is added: one byte dot product of four taps per register and term.
// Eight independent sums cover the dot product's latency. A term's elements
// start at the same place in a cache line for every 128 samples (512 bytes
// on), so the terms are sorted by that place once, where they lie, and added
// in runs of one place: a choice of loads for each term would make the
// compiler move the sums from register to register at every term.
void sum_quads_avx512_vnni(TapTerm* terms, int count, std::ptrdiff_t samples, std::int32_t* out) {
  std::array<int, term_places + 1> run;
  sort_terms_by_place(terms, count, run);
  for (std::ptrdiff_t i = 0; i < samples; i += lanes * registers) {
    Sums sums;
    for (__m512i& sum : sums) sum = _mm512_setzero_si512();
    add_terms<0>(sums, terms + run[0], terms + run[1], i);
    add_terms<4>(sums, terms + run[1], terms + run[2], i);
    add_terms<8>(sums, terms + run[2], terms + run[3], i);
    add_terms<12>(sums, terms + run[3], terms + run[4], i);
    add_terms<-1>(sums, terms + run[4], terms + run[5], i);
    for (int r = 0; r < registers; ++r) _mm512_storeu_si512(out + i + lanes * r, sums[r]);
  }
}

// Two output rows at once, as the 16-bit paths (term_pairs.h): sixteen
// registers of sums, eight a row, of which a term's element, loaded and
// shifted once, feeds a dot product of each row whose window holds its
// source row. One row at a time took more loads (nine for eight dot products)
// and shifts than dot products. The terms of each kind are sorted by place
// as one row's are.
void sum_quad_pairs_avx512_vnni(const TermPairs& terms, std::ptrdiff_t samples,
                                std::int32_t* first_out, std::int32_t* second_out) {
  TapTermPair* const first_only = terms.terms;
  TapTermPair* const both = first_only + terms.first_only;
  TapTermPair* const second_only = both + terms.both;
  std::array<int, term_places + 1> first_run, both_run, second_run;
  sort_terms_by_place(first_only, terms.first_only, first_run);
  sort_terms_by_place(both, terms.both, both_run);
  sort_terms_by_place(second_only, terms.second_only, second_run);
  for (std::ptrdiff_t i = 0; i < samples; i += lanes * registers) {
    Sums first_sums, second_sums;
    for (int r = 0; r < registers; ++r)
      first_sums[r] = second_sums[r] = _mm512_setzero_si512();
    add_term_pair_runs<true, false>(first_sums, second_sums, first_only, first_run, i);
    add_term_pair_runs<true, true>(first_sums, second_sums, both, both_run, i);
    add_term_pair_runs<false, true>(first_sums, second_sums, second_only, second_run, i);
    for (int r = 0; r < registers; ++r) {
      _mm512_storeu_si512(first_out + i + lanes * r, first_sums[r]);
      _mm512_storeu_si512(second_out + i + lanes * r, second_sums[r]);
    }
  }
}

bool processor_has_avx512_vnni() {
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vnni");
}

}  // namespace

// One byte dot product of sixteen sums per term and sixteen samples. Four
// signed bytes hold weights up to 127, and one more term the rest of a weight
// up to twice that: heavier taps take the AVX2 path's 16-bit weights.
extern const WindowPathDescriptor avx512_vnni_window_path;
const WindowPathDescriptor avx512_vnni_window_path{
    .name = "avx512-vnni",
    .processor_runs = processor_has_avx512_vnni,
    .lacking = "the processor lacks AVX-512 BW or VNNI",
    .routines = {.path = &avx512_vnni_window_path,
                 .taps_per_group = 4,
                 .element_bytes = 4,
                 .chunk_samples = 128,
                 .rearrange = rearrange_quads_avx512,
                 .sum_terms = sum_quads_avx512_vnni,
                 .divide = divide_avx512,
                 .byte_weight_max = 127,
                 .sum_term_pairs = sum_quad_pairs_avx512_vnni},
    .max_weight = 2 * 127,
    .heavier_weights = "avx2",
};
