// The Arm 16-bit path: multiply-accumulates of 16-bit samples into 32-bit
// sums (UMLAL), on pairs, as the SSE2 and AVX2 paths lay them out. Advanced
// SIMD is part of every 64-bit Arm processor that Linux runs on, so this needs
// no flags and runs everywhere.
#include <arm_neon.h>

#include "window_paths.h"

namespace {

constexpr int lanes = 4, registers = 8;

// Sixteen positions at a time: interleaving the bytes of positions e and
// e + 3, then with zeros, gives the 16-bit pairs in position order.
void rearrange_pairs_neon(const std::uint8_t* padded, std::ptrdiff_t count, std::uint8_t* out) {
  const uint8x16_t zero = vdupq_n_u8(0);
  for (std::ptrdiff_t e = 0; e < count; e += 16, out += 64) {
    const uint8x16_t first = vld1q_u8(padded + e), second = vld1q_u8(padded + e + 3);
    const uint8x16_t low = vzip1q_u8(first, second), high = vzip2q_u8(first, second);
    vst1q_u8(out, vzip1q_u8(low, zero));
    vst1q_u8(out + 16, vzip2q_u8(low, zero));
    vst1q_u8(out + 32, vzip1q_u8(high, zero));
    vst1q_u8(out + 48, vzip2q_u8(high, zero));
  }
}

// Eight registers of four sums, 32 samples: each register's four pairs
// multiplied by the two weights in two multiply-accumulates, those of its
// first two samples and of its last two, which keep the products of each
// pair's taps apart in neighbouring lanes. One pairwise add per register at
// the end gives the samples' sums. Sixteen independent sums cover the
// multiply-accumulate's latency.
void sum_pairs_neon(TapTerm* terms, int count, std::ptrdiff_t samples, std::int32_t* out) {
  for (std::ptrdiff_t i = 0; i < samples; i += lanes * registers) {
    uint32x4_t low[registers], high[registers];
    for (int r = 0; r < registers; ++r) low[r] = high[r] = vdupq_n_u32(0);
    for (int t = 0; t < count; ++t) {
      const uint16x8_t weights = vreinterpretq_u16_u32(vdupq_n_u32(terms[t].weight));
      const std::uint8_t* at = terms[t].at + 4 * i;
      for (int r = 0; r < registers; ++r) {
        const uint16x8_t pairs = vreinterpretq_u16_u8(vld1q_u8(at + 16 * r));
        low[r] = vmlal_u16(low[r], vget_low_u16(pairs), vget_low_u16(weights));
        high[r] = vmlal_high_u16(high[r], pairs, weights);
      }
    }
    for (int r = 0; r < registers; ++r)
      vst1q_s32(out + i + lanes * r, vreinterpretq_s32_u32(vpaddq_u32(low[r], high[r])));
  }
}

}  // namespace

// Two multiply-accumulates of four products per term and four samples.
extern const WindowPathDescriptor neon_window_path;
const WindowPathDescriptor neon_window_path{
    .name = "neon",
    .processor_runs = nullptr,
    .lacking = "",
    .routines = {.path = &neon_window_path,
                 .taps_per_group = 2,
                 .element_bytes = 4,
                 .chunk_samples = lanes * registers,
                 .rearrange = rearrange_pairs_neon,
                 .sum_terms = sum_pairs_neon,
                 .divide = nullptr},
    .max_weight = 0,
    .heavier_weights = nullptr,
};
