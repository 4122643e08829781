// The SSSE3 path's counts and probes. Compiled for SSSE3.
#include "term_quads.h"
#include "window_path_costs.h"

extern const WindowPathDescriptor ssse3_window_path;

namespace {

// The core's rate of the byte multiply-adds alone, each on a copy of the
// weights, into eight registers.
void probe_byte_multiplies_ssse3(long rounds) {
  for (long round = 0; round < rounds; ++round)
    asm volatile(
        ".rept 4\n\t"
        ".irp product, 2, 3, 4, 5, 6, 7, 8, 9\n\t"
        "movdqa %%xmm14, %%xmm\\product\n\tpmaddubsw %%xmm0, %%xmm\\product\n\t"
        ".endr\n\t"
        ".endr"
        :
        :
        : "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9");
}

// As the AVX2 path's, with the copy of the weights each takes.
void probe_byte_multiply_adds_ssse3(long rounds) {
  for (long round = 0; round < rounds; ++round)
    asm volatile(
        ".rept 4\n\t"
        ".irp part, 6, 7, 8, 9, 10, 11, 12, 13\n\t"
        "movdqa %%xmm14, %%xmm2\n\tpmaddubsw %%xmm0, %%xmm2\n\tpaddw %%xmm2, %%xmm\\part\n\t"
        ".endr\n\t"
        ".endr"
        :
        :
        : "xmm2", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10", "xmm11", "xmm12", "xmm13");
}

}  // namespace

// One byte multiply-add of four sums per term and four samples, and a
// widening per run of terms; two output rows share each load.
extern const WindowPathCosts ssse3_path_costs;
const WindowPathCosts ssse3_path_costs{
    .path = &ssse3_window_path,
    .multiplies_per_term_sample = 1.0 / 4,
    .loads_per_term_sample = 1.0 / 4,
    .load_bytes = 16,
    .multiply_instruction = "pmaddubsw xmm with paddw",
    .multiply_probe = probe_byte_multiply_adds_ssse3,
    .load_probe = probe_loads_sse2,
    .fastest_byte_multiply = {.instruction = "pmaddubsw xmm",
                              .products = 16,
                              .sum_weight_limit = lane_weight_limit,
                              .probe = probe_byte_multiplies_ssse3},
};
