// The SSE2 path's counts and probes, and its probe of 16-byte loads, which
// the SSSE3 path's entry takes too.
#include "window_path_costs.h"

extern const WindowPathDescriptor sse2_window_path;

namespace {

// The core's rate of the sums' multiply-adds, each taking a copy of an
// element, as its load does, and followed by the addition that takes its
// product into one of eight sums. In the assembler's words, so that no
// compiler drops, moves or spills them; the registers' values don't matter.
void probe_multiply_adds_sse2(long rounds) {
  for (long round = 0; round < rounds; ++round)
    asm volatile(
        ".rept 4\n\t"
        ".irp sum, 6, 7, 8, 9, 10, 11, 12, 13\n\t"
        "movdqa %%xmm0, %%xmm2\n\tpmaddwd %%xmm14, %%xmm2\n\tpaddd %%xmm2, %%xmm\\sum\n\t"
        ".endr\n\t"
        ".endr"
        :
        :
        : "xmm2", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10", "xmm11", "xmm12", "xmm13");
}

}  // namespace

// The core's rate of aligned 16-byte loads, into four registers in turn.
void probe_loads_sse2(long rounds, const std::uint8_t* lines) {
  for (long round = 0; round < rounds; ++round)
    asm volatile(
        ".set probe_at, 0\n\t"
        ".rept 8\n\t"
        ".irp r, 0, 1, 2, 3\n\t"
        "movdqa probe_at(%0), %%xmm\\r\n\t"
        ".set probe_at, probe_at + 16\n\t"
        ".endr\n\t"
        ".endr"
        :
        : "r"(lines)
        : "xmm0", "xmm1", "xmm2", "xmm3", "memory");
}

// One multiply-add of four sums per term and four samples; two output rows
// share each load.
extern const WindowPathCosts sse2_path_costs;
const WindowPathCosts sse2_path_costs{
    .path = &sse2_window_path,
    .multiplies_per_term_sample = 1.0 / 4,
    .loads_per_term_sample = 1.0 / 4,
    .load_bytes = 16,
    .multiply_instruction = "pmaddwd xmm with paddd",
    .multiply_probe = probe_multiply_adds_sse2,
    .load_probe = probe_loads_sse2,
    // SSE2 multiplies bytes no faster than as 16-bit numbers.
    .fastest_byte_multiply = {.instruction = "pmaddwd xmm",
                              .products = 8,
                              .probe = probe_multiply_adds_sse2},
};
