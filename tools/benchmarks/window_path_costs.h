// What the window benchmark needs of a path beyond what the programs do: the
// counts of its instructions per term and output sample, and its probes of
// the running core's rates, from which bench-window works out the path's
// bounds. A path's entry is the source path_costs/<name with '-' as '_'>.cpp,
// compiled with the path's flags, which defines <that name>_path_costs; a
// path without one is benchmarked without a bound. And the paths kept only to
// compare with, which the programs never carry.
//
// As window_paths.h, this header is shared by sources compiled for different
// instruction sets: it declares functions and defines only constants and
// plain data.
#pragma once

#include <cstdint>
#include <span>

#include "window_paths.h"

// Instructions per round of a path's probes of the core's rates.
inline constexpr int probe_per_round = 32;

// The fastest multiply-add of 8-bit samples that a path's instruction set
// offers, whichever the path uses: what the benchmark's bound from what the
// core can multiply stands on.
struct ByteMultiply {
  const char* instruction = nullptr;  // none: no such bound
  int products = 0;                   // byte products an instruction
  // Where the instruction sums its products into 16 bits, the weight that one
  // sum holds (a signed sample times it stays inside 16 bits) before one more
  // multiply-add, of 16-bit sums by ones, widens as many sums as the
  // instruction makes; 0 where it sums into 32 bits.
  int sum_weight_limit = 0;
  // Measures the instruction's rate alone: `rounds` rounds of
  // probe_per_round instructions on sums enough to cover its latency.
  void (*probe)(long rounds) = nullptr;
};

struct WindowPathCosts {
  WindowPath path;
  // Multiply instructions per term and output sample: the benchmark's count
  // of the path's multiplies per pixel and pass. And the vector loads of
  // `load_bytes` bytes per term and output sample, which two output rows
  // share where the path sums two at once.
  double multiplies_per_term_sample;
  double loads_per_term_sample = 0;
  int load_bytes = 0;
  // The path's measure of the running core's rates, on which the benchmark's
  // bound stands: `rounds` rounds of `probe_per_round` of the path's multiply
  // instruction (`multiply_instruction` names it) as its sums use it, each
  // with the addition of its product into its sum where the instruction
  // doesn't accumulate, on sums enough to cover its latency; and as many
  // vector loads of `load_bytes` from the 64-byte aligned `lines`, which hold
  // probe_per_round x load_bytes bytes. Null where the compiler picks the
  // instructions.
  const char* multiply_instruction = nullptr;
  void (*multiply_probe)(long rounds) = nullptr;
  void (*load_probe)(long rounds, const std::uint8_t* lines) = nullptr;
  ByteMultiply fastest_byte_multiply = {};
};

// The entry of `path`, or null where it has none.
const WindowPathCosts* window_path_costs(WindowPath path);

// The paths kept to compare with (the list in tools/benchmarks/CMakeLists.txt),
// which the benchmark runs beside those of window_paths().
std::span<const WindowPath> compared_window_paths();

// The probes that several paths' entries take: the SSE2 path's 16-byte loads
// (path_costs/sse2.cpp), the AVX2 16-bit path's multiply-adds and 32-byte
// loads (path_costs/avx2_pairs.cpp), the fastest byte multiply-add of AVX2
// (path_costs/avx2.cpp) and the Arm paths' 16-byte loads (path_costs/neon.cpp).
void probe_loads_sse2(long rounds, const std::uint8_t* lines);
void probe_multiply_adds_avx2(long rounds);
void probe_loads_avx2(long rounds, const std::uint8_t* lines);
extern const ByteMultiply avx2_byte_multiply;
void probe_loads_neon(long rounds, const std::uint8_t* lines);
