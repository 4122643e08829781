// The AVX2 16-bit path's counts and probes, which every path of 256-bit
// 16-bit multiply-adds takes. Compiled for AVX2.
#include "window_path_costs.h"

extern const WindowPathDescriptor avx2_pairs_window_path;

// The core's rate of the sums' multiply-adds, each followed by the addition
// that takes its product into one of eight sums: AVX2 has no multiply-add
// that accumulates. In the assembler's words, so that no compiler drops,
// moves or spills them; the registers' values don't matter.
void probe_multiply_adds_avx2(long rounds) {
  for (long round = 0; round < rounds; ++round)
    asm volatile(
        ".rept 4\n\t"
        "vpmaddwd %%ymm14, %%ymm0, %%ymm2\n\tvpaddd %%ymm2, %%ymm6, %%ymm6\n\t"
        "vpmaddwd %%ymm14, %%ymm1, %%ymm3\n\tvpaddd %%ymm3, %%ymm7, %%ymm7\n\t"
        "vpmaddwd %%ymm15, %%ymm0, %%ymm4\n\tvpaddd %%ymm4, %%ymm8, %%ymm8\n\t"
        "vpmaddwd %%ymm15, %%ymm1, %%ymm5\n\tvpaddd %%ymm5, %%ymm9, %%ymm9\n\t"
        "vpmaddwd %%ymm14, %%ymm0, %%ymm2\n\tvpaddd %%ymm2, %%ymm10, %%ymm10\n\t"
        "vpmaddwd %%ymm14, %%ymm1, %%ymm3\n\tvpaddd %%ymm3, %%ymm11, %%ymm11\n\t"
        "vpmaddwd %%ymm15, %%ymm0, %%ymm4\n\tvpaddd %%ymm4, %%ymm12, %%ymm12\n\t"
        "vpmaddwd %%ymm15, %%ymm1, %%ymm5\n\tvpaddd %%ymm5, %%ymm13, %%ymm13\n\t"
        ".endr"
        :
        :
        : "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10", "xmm11",
          "xmm12", "xmm13");
}

// The core's rate of aligned 32-byte loads, into four registers in turn.
void probe_loads_avx2(long rounds, const std::uint8_t* lines) {
  for (long round = 0; round < rounds; ++round)
    asm volatile(
        ".set probe_at, 0\n\t"
        ".rept 8\n\t"
        ".irp r, 0, 1, 2, 3\n\t"
        "vmovdqa probe_at(%0), %%ymm\\r\n\t"
        ".set probe_at, probe_at + 32\n\t"
        ".endr\n\t"
        ".endr"
        :
        : "r"(lines)
        : "xmm0", "xmm1", "xmm2", "xmm3", "memory");
}

// One multiply-add of eight sums per term and eight samples; two output rows
// share each load.
extern const WindowPathCosts avx2_pairs_path_costs;
const WindowPathCosts avx2_pairs_path_costs{
    .path = &avx2_pairs_window_path,
    .multiplies_per_term_sample = 1.0 / 8,
    .loads_per_term_sample = 1.0 / 8,
    .load_bytes = 32,
    .multiply_instruction = "vpmaddwd ymm with vpaddd",
    .multiply_probe = probe_multiply_adds_avx2,
    .load_probe = probe_loads_avx2,
    .fastest_byte_multiply = avx2_byte_multiply,
};
