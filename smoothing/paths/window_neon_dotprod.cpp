// The Arm dot-product path: byte dot products of four taps (UDOT), on quads,
// as the AVX-512 VNNI path lays them out. Compiled for Armv8.2-A with the dot
// product; run only where the processor has it.
#include <arm_neon.h>
#include <sys/auxv.h>

#include "window_paths.h"

namespace {

constexpr int lanes = 4, registers = 16;

// Sixteen positions at a time from the 32 bytes from position e: one table
// lookup per 16-byte register k gives the quads of positions e + 4 k to
// e + 4 k + 3, bytes p, p + 3, p + 6, p + 9 for each position p of them.
void rearrange_quads_neon(const std::uint8_t* padded, std::ptrdiff_t count, std::uint8_t* out) {
  constexpr std::uint8_t first_quads[16] = {0, 3, 6, 9, 1, 4, 7, 10, 2, 5, 8, 11, 3, 6, 9, 12};
  const uint8x16_t first = vld1q_u8(first_quads);
  for (std::ptrdiff_t e = 0; e < count; e += 16, out += 64) {
    const uint8x16x2_t bytes = {vld1q_u8(padded + e), vld1q_u8(padded + e + 16)};
    for (int k = 0; k < 4; ++k)
      vst1q_u8(out + 16 * k, vqtbl2q_u8(bytes, vaddq_u8(first, vdupq_n_u8(4 * k))));
  }
}

// Sixteen registers of four sums, 64 samples, stay in registers while every
// term is added: one load and one byte dot product of four taps per register
// and term. Sixteen independent sums cover the dot product's latency at four
// a cycle.
void sum_quads_neon_dotprod(TapTerm* terms, int count, std::ptrdiff_t samples, std::int32_t* out) {
  for (std::ptrdiff_t i = 0; i < samples; i += lanes * registers) {
    uint32x4_t sums[registers];
    for (uint32x4_t& sum : sums) sum = vdupq_n_u32(0);
    for (int t = 0; t < count; ++t) {
      const uint8x16_t weights = vreinterpretq_u8_u32(vdupq_n_u32(terms[t].weight));
      const std::uint8_t* at = terms[t].at + 4 * i;
      for (int r = 0; r < registers; ++r)
        sums[r] = vdotq_u32(sums[r], vld1q_u8(at + 16 * r), weights);
    }
    for (int r = 0; r < registers; ++r)
      vst1q_s32(out + i + lanes * r, vreinterpretq_s32_u32(sums[r]));
  }
}

bool processor_has_dotprod() { return (getauxval(AT_HWCAP) & HWCAP_ASIMDDP) != 0; }

}  // namespace

// One byte dot product of four sums per term and four samples. Unsigned
// bytes hold every weight up to 255 in one term: heavier taps take the neon
// path's 16-bit weights.
extern const WindowPathDescriptor neon_dotprod_window_path;
const WindowPathDescriptor neon_dotprod_window_path{
    .name = "neon-dotprod",
    .processor_runs = processor_has_dotprod,
    .lacking = "the processor lacks the dot product (asimddp)",
    .routines = {.path = &neon_dotprod_window_path,
                 .taps_per_group = 4,
                 .element_bytes = 4,
                 .chunk_samples = lanes * registers,
                 .rearrange = rearrange_quads_neon,
                 .sum_terms = sum_quads_neon_dotprod,
                 .divide = nullptr,
                 .byte_weight_max = 255},
    .max_weight = 255,
    .heavier_weights = "neon",
};
