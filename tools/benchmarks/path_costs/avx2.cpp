// The AVX2 byte path's counts and probes, and the fastest byte multiply-add
// of AVX2 that every AVX2 path's entry names. Compiled for AVX2.
#include "term_quads.h"
#include "window_path_costs.h"

extern const WindowPathDescriptor avx2_window_path;

namespace {

// The core's rate of the byte multiply-adds, each followed by the 16-bit
// addition that takes its products into one of eight parts. In the
// assembler's words, so that no compiler drops, moves or spills them; the
// registers' values don't matter.
void probe_byte_multiply_adds_avx2(long rounds) {
  for (long round = 0; round < rounds; ++round)
    asm volatile(
        ".rept 4\n\t"
        "vpmaddubsw %%ymm0, %%ymm14, %%ymm2\n\tvpaddw %%ymm2, %%ymm6, %%ymm6\n\t"
        "vpmaddubsw %%ymm1, %%ymm14, %%ymm3\n\tvpaddw %%ymm3, %%ymm7, %%ymm7\n\t"
        "vpmaddubsw %%ymm0, %%ymm15, %%ymm4\n\tvpaddw %%ymm4, %%ymm8, %%ymm8\n\t"
        "vpmaddubsw %%ymm1, %%ymm15, %%ymm5\n\tvpaddw %%ymm5, %%ymm9, %%ymm9\n\t"
        "vpmaddubsw %%ymm0, %%ymm14, %%ymm2\n\tvpaddw %%ymm2, %%ymm10, %%ymm10\n\t"
        "vpmaddubsw %%ymm1, %%ymm14, %%ymm3\n\tvpaddw %%ymm3, %%ymm11, %%ymm11\n\t"
        "vpmaddubsw %%ymm0, %%ymm15, %%ymm4\n\tvpaddw %%ymm4, %%ymm12, %%ymm12\n\t"
        "vpmaddubsw %%ymm1, %%ymm15, %%ymm5\n\tvpaddw %%ymm5, %%ymm13, %%ymm13\n\t"
        ".endr"
        :
        :
        : "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10", "xmm11",
          "xmm12", "xmm13");
}

// The core's rate of the byte multiply-adds alone, into eight registers.
void probe_byte_multiplies_avx2(long rounds) {
  for (long round = 0; round < rounds; ++round)
    asm volatile(
        ".rept 4\n\t"
        ".irp product, 2, 3, 4, 5, 6, 7, 8, 9\n\t"
        "vpmaddubsw %%ymm0, %%ymm14, %%ymm\\product\n\t"
        ".endr\n\t"
        ".endr"
        :
        :
        : "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9");
}

}  // namespace

// vpmaddubsw: 32 products of unsigned bytes by signed ones, summed in pairs
// into 16 bits; a sum of signed samples holds 256 of weight.
const ByteMultiply avx2_byte_multiply{.instruction = "vpmaddubsw ymm",
                                      .products = 32,
                                      .sum_weight_limit = lane_weight_limit,
                                      .probe = probe_byte_multiplies_avx2};

// One byte multiply-add of eight sums per term and eight samples, and a
// widening per run of terms; two output rows share each load.
extern const WindowPathCosts avx2_path_costs;
const WindowPathCosts avx2_path_costs{
    .path = &avx2_window_path,
    .multiplies_per_term_sample = 1.0 / 8,
    .loads_per_term_sample = 1.0 / 8,
    .load_bytes = 32,
    .multiply_instruction = "vpmaddubsw ymm with vpaddw",
    .multiply_probe = probe_byte_multiply_adds_avx2,
    .load_probe = probe_loads_avx2,
    .fastest_byte_multiply = avx2_byte_multiply,
};
