// The compared AVX2 path's counts, on the AVX2 16-bit path's probes.
#include "window_path_costs.h"

extern const WindowPathDescriptor avx2_unpacked_window_path;

// Four multiply-adds of eight sums per term and 32 samples, as many as the
// AVX2 path's, after six unpacks.
extern const WindowPathCosts avx2_unpacked_path_costs;
const WindowPathCosts avx2_unpacked_path_costs{
    .path = &avx2_unpacked_window_path,
    .multiplies_per_term_sample = 1.0 / 8,
    // The bytes of both taps of a group, 32 samples each.
    .loads_per_term_sample = 2.0 / 32,
    .load_bytes = 32,
    .multiply_instruction = "vpmaddwd ymm with vpaddd",
    .multiply_probe = probe_multiply_adds_avx2,
    .load_probe = probe_loads_avx2,
    .fastest_byte_multiply = avx2_byte_multiply,
};
