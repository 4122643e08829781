// The Arm dot-product path's counts and probes. Compiled for Armv8.2-A with
// the dot product.
#include "window_path_costs.h"

extern const WindowPathDescriptor neon_dotprod_window_path;

namespace {

// The core's rate of byte dot products that accumulate, into sixteen sums.
// In the assembler's words, so that no compiler drops, moves or spills them;
// the registers' values don't matter.
void probe_dot_products(long rounds) {
  for (long round = 0; round < rounds; ++round)
    asm volatile(
        ".rept 2\n\t"
        ".irp sum, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31\n\t"
        "udot v\\sum\\().4s, v0.16b, v1.16b\n\t"
        ".endr\n\t"
        ".endr"
        :
        :
        : "v16", "v17", "v18", "v19", "v20", "v21", "v22", "v23", "v24", "v25", "v26", "v27",
          "v28", "v29", "v30", "v31");
}

}  // namespace

// One byte dot product of four sums per term and four samples.
extern const WindowPathCosts neon_dotprod_path_costs;
const WindowPathCosts neon_dotprod_path_costs{
    .path = &neon_dotprod_window_path,
    .multiplies_per_term_sample = 1.0 / 4,
    .loads_per_term_sample = 1.0 / 4,
    .load_bytes = 16,
    .multiply_instruction = "udot",
    .multiply_probe = probe_dot_products,
    .load_probe = probe_loads_neon,
    .fastest_byte_multiply = {.instruction = "udot", .products = 16, .probe = probe_dot_products},
};
