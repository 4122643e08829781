// The AVX-512 VNNI path's counts and probes. Compiled for AVX-512 with VNNI.
#include "window_path_costs.h"

extern const WindowPathDescriptor avx512_vnni_window_path;

namespace {

// The core's rate of byte dot products that accumulate, into sixteen sums:
// enough for a latency of eight cycles at two a cycle. In the assembler's
// words, so that no compiler drops, moves or spills them; the registers'
// values don't matter.
void probe_dot_products(long rounds) {
  for (long round = 0; round < rounds; ++round)
    asm volatile(
        ".rept 2\n\t"
        ".irp sum, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15\n\t"
        "vpdpbusd %%zmm30, %%zmm31, %%zmm\\sum\n\t"
        ".endr\n\t"
        ".endr"
        :
        :
        : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9",
          "xmm10", "xmm11", "xmm12", "xmm13", "xmm14", "xmm15");
}

// The core's rate of aligned 64-byte loads, into four registers in turn.
void probe_loads_avx512(long rounds, const std::uint8_t* lines) {
  for (long round = 0; round < rounds; ++round)
    asm volatile(
        ".set probe_at, 0\n\t"
        ".rept 8\n\t"
        ".irp r, 0, 1, 2, 3\n\t"
        "vmovdqa64 probe_at(%0), %%zmm\\r\n\t"
        ".set probe_at, probe_at + 64\n\t"
        ".endr\n\t"
        ".endr"
        :
        : "r"(lines)
        : "xmm0", "xmm1", "xmm2", "xmm3", "memory");
}

}  // namespace

// One byte dot product of sixteen sums per term and sixteen samples.
extern const WindowPathCosts avx512_vnni_path_costs;
const WindowPathCosts avx512_vnni_path_costs{
    .path = &avx512_vnni_window_path,
    .multiplies_per_term_sample = 1.0 / 16,
    // Nine aligned lines for the eight registers of a term; two output rows
    // share each.
    .loads_per_term_sample = 9.0 / 128,
    .load_bytes = 64,
    .multiply_instruction = "vpdpbusd zmm",
    .multiply_probe = probe_dot_products,
    .load_probe = probe_loads_avx512,
    .fastest_byte_multiply = {.instruction = "vpdpbusd zmm",
                              .products = 64,
                              .probe = probe_dot_products},
};
