// The SSSE3 path: 128-bit byte multiply-adds of four taps, on quads of signed
// samples (term_quads.h), for processors with SSSE3 but not AVX2. Compiled
// for SSSE3; run only where the processor has it.
#include <tmmintrin.h>

#include "term_quads.h"
#include "window_paths.h"

namespace {

// Three registers of four sums a row and as many of 16-bit parts, with both
// rows' weights, the element, a product and the ones, as the AVX2 path.
struct QuadOps {
  using Vector = __m128i;
  static constexpr int lanes = 4, pair_registers = 3;
  static Vector set(std::int32_t value) { return _mm_set1_epi32(value); }
  static Vector load(const std::uint8_t* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  }
  static Vector broadcast(std::uint32_t weight) { return _mm_set1_epi32(static_cast<int>(weight)); }
  static Vector multiply_bytes(Vector weights, Vector element) {
    return _mm_maddubs_epi16(weights, element);
  }
  // In the assembler's words, for the reason the AVX2 path's are; without
  // three operands, the product starts as a copy of the weights, and the
  // element is in a register, as a memory operand of SSE must be aligned.
  static Vector multiply_add_bytes(Vector parts, Vector weights, Vector element) {
    Vector product;
    asm("movdqa %[weights], %[product]\n\t"
        "pmaddubsw %[element], %[product]\n\t"
        "paddw %[product], %[parts]"
        : [parts] "+x"(parts), [product] "=&x"(product)
        : [weights] "x"(weights), [element] "x"(element));
    return parts;
  }
  static Vector widen_add(Vector sums, Vector parts) {
    return _mm_add_epi32(sums, _mm_madd_epi16(parts, _mm_set1_epi16(1)));
  }
  static void store(std::int32_t* out, Vector sums) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), sums);
  }
};

// Four positions at a time from the 16 bytes from position e: a shuffle picks
// bytes 0, 3, 6, 9, then 1, 4, 7, 10 and so on, and the top bit of each is
// flipped, taking 128 off.
void rearrange_quads_ssse3(const std::uint8_t* padded, std::ptrdiff_t count, std::uint8_t* out) {
  const __m128i quads = _mm_setr_epi8(0, 3, 6, 9, 1, 4, 7, 10, 2, 5, 8, 11, 3, 6, 9, 12);
  const __m128i bias = _mm_set1_epi8(static_cast<char>(quad_sample_bias));
  for (std::ptrdiff_t e = 0; e < count; e += 4, out += 16)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                     _mm_xor_si128(_mm_shuffle_epi8(QuadOps::load(padded + e), quads), bias));
}

bool processor_has_ssse3() { return __builtin_cpu_supports("ssse3"); }

}  // namespace

// One byte multiply-add of four sums per term and four samples, and a
// widening per run of terms; two output rows share each load. Weights above
// 256 take the SSE2 path.
extern const WindowPathDescriptor ssse3_window_path;
const WindowPathDescriptor ssse3_window_path{
    .name = "ssse3",
    .processor_runs = processor_has_ssse3,
    .lacking = "the processor lacks SSSE3",
    .routines = {.path = &ssse3_window_path,
                 .taps_per_group = 4,
                 .element_bytes = 4,
                 .chunk_samples = 4,
                 .rearrange = rearrange_quads_ssse3,
                 .sum_terms = nullptr,
                 .divide = divide_sse2,
                 .byte_weight_max = lane_weight_limit / 2,
                 .sum_term_pairs = sum_quad_pairs<QuadOps>,
                 .sample_bias = quad_sample_bias},
    .max_weight = lane_weight_limit,
    .heavier_weights = "sse2",
};
