// The AVX2 path: 256-bit byte multiply-adds of four taps, on quads of signed
// samples (term_quads.h). Compiled for AVX2; run only where the processor has
// it.
#include <immintrin.h>

#include "term_quads.h"
#include "window_paths.h"

namespace {

// Two output rows at once take three registers of eight sums a row, and of
// 16-bit parts as many: with both rows' weights, the element, a product and
// the ones of the widening, seventeen, one more than there are, which g++
// keeps in memory for the runs of one kind.
struct QuadOps {
  using Vector = __m256i;
  static constexpr int lanes = 8, pair_registers = 3;
  static Vector set(std::int32_t value) { return _mm256_set1_epi32(value); }
  static Vector load(const std::uint8_t* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  }
  static Vector broadcast(std::uint32_t weight) {
    return _mm256_set1_epi32(static_cast<int>(weight));
  }
  static Vector multiply_bytes(Vector weights, Vector element) {
    return _mm256_maddubs_epi16(weights, element);
  }
  // In the assembler's words: g++ otherwise adds each product into the
  // register of the next and copies the parts back, an instruction more per
  // multiply-add.
  static Vector multiply_add_bytes(Vector parts, Vector weights, Vector element) {
    Vector product;
    asm("vpmaddubsw %[element], %[weights], %[product]\n\t"
        "vpaddw %[product], %[parts], %[parts]"
        : [parts] "+x"(parts), [product] "=&x"(product)
        : [weights] "x"(weights), [element] "xm"(element));
    return parts;
  }
  static Vector widen_add(Vector sums, Vector parts) {
    return _mm256_add_epi32(sums, _mm256_madd_epi16(parts, _mm256_set1_epi16(1)));
  }
  static void store(std::int32_t* out, Vector sums) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), sums);
  }
};

// Eight positions at a time, from the 16 bytes from position e in the low
// half and those from e + 4 in the high half: a shuffle within each half
// picks bytes 0, 3, 6, 9, then 1, 4, 7, 10 and so on, the quads of four
// positions, and the top bit of each is flipped, taking 128 off.
void rearrange_quads_avx2(const std::uint8_t* padded, std::ptrdiff_t count, std::uint8_t* out) {
  const __m256i quads = _mm256_broadcastsi128_si256(
      _mm_setr_epi8(0, 3, 6, 9, 1, 4, 7, 10, 2, 5, 8, 11, 3, 6, 9, 12));
  const __m256i bias = _mm256_set1_epi8(static_cast<char>(quad_sample_bias));
  for (std::ptrdiff_t e = 0; e < count; e += 8, out += 32) {
    const __m256i bytes = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(padded + e))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(padded + e + 4)), 1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                        _mm256_xor_si256(_mm256_shuffle_epi8(bytes, quads), bias));
  }
}

bool processor_has_avx2() { return __builtin_cpu_supports("avx2"); }

}  // namespace

// One byte multiply-add of eight sums per term and eight samples, and a
// widening per run of terms; two output rows share each load. Weights above
// 256 take the 16-bit path.
extern const WindowPathDescriptor avx2_window_path;
const WindowPathDescriptor avx2_window_path{
    .name = "avx2",
    .processor_runs = processor_has_avx2,
    .lacking = "the processor lacks AVX2",
    .routines = {.path = &avx2_window_path,
                 .taps_per_group = 4,
                 .element_bytes = 4,
                 .chunk_samples = 8,
                 .rearrange = rearrange_quads_avx2,
                 .sum_terms = nullptr,
                 .divide = divide_avx2,
                 .byte_weight_max = lane_weight_limit / 2,
                 .sum_term_pairs = sum_quad_pairs<QuadOps>,
                 .sample_bias = quad_sample_bias},
    .max_weight = lane_weight_limit,
    .heavier_weights = "avx2-pairs",
};
