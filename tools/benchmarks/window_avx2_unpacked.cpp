// The earlier inner loop, kept for the benchmark to compare with and never
// carried by the programs: 256 bits on the source bytes, unpacked to pairs for
// every two taps. Compiled for AVX2; run only where the processor has it.
#include <immintrin.h>

#include <cstring>

#include "window_paths.h"

namespace {

__m256i load(const std::uint8_t* at) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

void store(std::int32_t* at, __m256i value) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), value);
}

void rearrange_bytes(const std::uint8_t* padded, std::ptrdiff_t count, std::uint8_t* out) {
  std::memcpy(out, padded, static_cast<std::size_t>(count));
}

// On the source bytes themselves: for every two taps, interleaving the bytes
// of the first tap's samples with those of the second, then with zeros, puts
// the two values of each output sample side by side as 16-bit numbers, where
// one multiply-add weighs both. Interleaving works within each 16-byte half,
// so part[0] gets samples 0-3 and 16-19, part[1] 4-7 and 20-23, part[2] 8-11
// and 24-27, part[3] 12-15 and 28-31.
void sum_bytes_avx2_unpacked(TapTerm* terms, int count, std::ptrdiff_t samples, std::int32_t* out) {
  const __m256i zero = _mm256_setzero_si256();
  for (std::ptrdiff_t i = 0; i < samples; i += 32) {
    __m256i part[4] = {zero, zero, zero, zero};
    for (int t = 0; t < count; ++t) {
      const __m256i weights = _mm256_set1_epi32(static_cast<int>(terms[t].weight));
      const __m256i first = load(terms[t].at + i), second = load(terms[t].at + i + 3);
      const __m256i low = _mm256_unpacklo_epi8(first, second);
      const __m256i high = _mm256_unpackhi_epi8(first, second);
      const __m256i pairs[4] = {_mm256_unpacklo_epi8(low, zero), _mm256_unpackhi_epi8(low, zero),
                                _mm256_unpacklo_epi8(high, zero), _mm256_unpackhi_epi8(high, zero)};
      for (int k = 0; k < 4; ++k)
        part[k] = _mm256_add_epi32(part[k], _mm256_madd_epi16(pairs[k], weights));
    }
    store(out + i, _mm256_permute2x128_si256(part[0], part[1], 0x20));
    store(out + i + 8, _mm256_permute2x128_si256(part[2], part[3], 0x20));
    store(out + i + 16, _mm256_permute2x128_si256(part[0], part[1], 0x31));
    store(out + i + 24, _mm256_permute2x128_si256(part[2], part[3], 0x31));
  }
}

bool processor_has_avx2() { return __builtin_cpu_supports("avx2"); }

}  // namespace

extern const WindowPathDescriptor avx2_unpacked_window_path;
const WindowPathDescriptor avx2_unpacked_window_path{
    .name = "avx2-unpacked",
    .processor_runs = processor_has_avx2,
    .lacking = "the processor lacks AVX2",
    .routines = {.path = &avx2_unpacked_window_path,
                 .taps_per_group = 2,
                 .element_bytes = 1,
                 .chunk_samples = 32,
                 .rearrange = rearrange_bytes,
                 .sum_terms = sum_bytes_avx2_unpacked,
                 .divide = nullptr},
    .max_weight = 0,
    .heavier_weights = nullptr,
};
