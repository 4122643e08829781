// The Arm 16-bit path's counts and probes, and its probe of 16-byte loads,
// which the dot-product path's entry takes too.
#include "window_path_costs.h"

extern const WindowPathDescriptor neon_window_path;

namespace {

// The core's rate of the sums' multiply-accumulates, the low halves' and
// then the high halves', into sixteen sums. In the assembler's words, so that no
// compiler drops, moves or spills them; the registers' values don't matter.
void probe_multiply_accumulates(long rounds) {
  for (long round = 0; round < rounds; ++round)
    asm volatile(
        ".irp sum, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31\n\t"
        "umlal v\\sum\\().4s, v0.4h, v1.4h\n\t"
        ".endr\n\t"
        ".irp sum, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31\n\t"
        "umlal2 v\\sum\\().4s, v0.8h, v1.8h\n\t"
        ".endr"
        :
        :
        : "v16", "v17", "v18", "v19", "v20", "v21", "v22", "v23", "v24", "v25", "v26", "v27",
          "v28", "v29", "v30", "v31");
}

}  // namespace

// The core's rate of 16-byte loads, into four registers in turn.
void probe_loads_neon(long rounds, const std::uint8_t* lines) {
  for (long round = 0; round < rounds; ++round)
    asm volatile(
        ".set probe_at, 0\n\t"
        ".rept 8\n\t"
        ".irp r, 4, 5, 6, 7\n\t"
        "ldr q\\r, [%0, #probe_at]\n\t"
        ".set probe_at, probe_at + 16\n\t"
        ".endr\n\t"
        ".endr"
        :
        : "r"(lines)
        : "v4", "v5", "v6", "v7", "memory");
}

// Two multiply-accumulates of four products per term and four samples.
extern const WindowPathCosts neon_path_costs;
const WindowPathCosts neon_path_costs{
    .path = &neon_window_path,
    .multiplies_per_term_sample = 2.0 / 4,
    .loads_per_term_sample = 1.0 / 4,
    .load_bytes = 16,
    .multiply_instruction = "umlal and umlal2",
    .multiply_probe = probe_multiply_accumulates,
    .load_probe = probe_loads_neon,
};
