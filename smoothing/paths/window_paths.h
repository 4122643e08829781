// The paths of the stretch routine: instruction sets that the processor may or
// may not have, each with its own layout of the rearranged source rows and its
// own inner loop. The program picks the best path that the processor runs when
// it starts; tests and benchmarks may ask for any path the processor runs.
//
// A path is one source, which defines its descriptor, and one entry in the
// build's list of paths (cmake/speed.cmake), which says which processors it is
// built for and with what flags; the build makes the table of the paths it
// carries from that list. The plain path needs no particular instruction set.
//
// Every path computes the same exact integer sums, so all give the same bytes.
// This header is shared by sources compiled for different instruction sets:
// it declares functions and defines only constants and plain data, no code
// that the linker could take from a source compiled for another instruction
// set.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

struct WindowPathDescriptor;

// A path, by its descriptor.
using WindowPath = const WindowPathDescriptor*;

// One term of a path's sum: `weight` packs the weights of the taps of one
// group (four bytes for quads, two 16-bit halves, the first tap low,
// otherwise), and `at` is that group's first element in a rearranged row.
struct TapTerm {
  const std::uint8_t* at;
  std::uint32_t weight;
};

// A term of two consecutive output rows: the weights of one group for the
// first row and for the second, for the same elements.
struct TapTermPair {
  const std::uint8_t* at;
  std::uint32_t first;
  std::uint32_t second;
};

// The terms of two output rows, by the rows they weigh: terms[0, first_only)
// the first row's alone, the next `both` both rows', the next `second_only`
// the second row's alone.
struct TermPlan;
struct TermPairs {
  TapTermPair* terms;
  int first_only;
  int both;
  int second_only;
  // Where the path keeps what it works out from the terms' weights alone,
  // which the byte paths need; the others take none.
  TermPlan* plan = nullptr;
};

// The most terms that sum_terms and sum_term_pairs take at once.
inline constexpr int max_sum_terms = 4096;

// What a path works out from the weights of two rows' terms alone, kept by
// the caller from one call of sum_term_pairs to the next, as most pairs of
// rows of a block have the same weights in the same order: the caller sets
// `same_weights` where the terms' weights and order are those of the last
// call's. The rest is the path's own, on the heap with the caller's room, as
// a thread's stack may be small.
struct TermPlan {
  bool same_weights = false;
  std::array<std::uint16_t, max_sum_terms> order;  // the terms in the path's order
  std::array<std::uint32_t, max_sum_terms> keys;
  std::array<std::uint8_t, max_sum_terms> bytes;
  std::array<int, 32> numbers;
  std::array<TapTermPair, max_sum_terms> terms;  // the terms of the call, in that order
};

// The bytes that a rearrangement reads beyond its last position.
inline constexpr int rearrange_reach = 48;

// What a path needs of the stretch routine and gives it.
struct WindowPathRoutines {
  WindowPath path;
  int taps_per_group;  // taps that one element and one weight word hold
  int element_bytes;   // bytes of one element of a rearranged row
  int chunk_samples;   // `samples` of sum_terms is a multiple of this
  // Sets out[e] for e < count, a multiple of 64, to the element of sample
  // position e of the bytes `padded`: for quads padded[e + 3 j], j < 4, as
  // bytes; for pairs padded[e] and padded[e + 3] as 16-bit halves; for bytes
  // padded[e]. Reads padded[0 .. count + rearrange_reach).
  void (*rearrange)(const std::uint8_t* padded, std::ptrdiff_t count, std::uint8_t* out);
  // Sets out[i] for i < samples to the sum over the terms of the weights
  // times the taps' samples of the element at term.at + i element_bytes. May
  // reorder the terms. Null where the path sums one row as the first of two
  // rows, by sum_term_pairs with the first row's terms alone.
  void (*sum_terms)(TapTerm* terms, int count, std::ptrdiff_t samples, std::int32_t* out);
  // Sets out[3 i + s] to channel[3 i + s] / weight[i], for i < pixels, for
  // the sums of the radii the path takes; null for the portable division.
  void (*divide)(const std::int32_t* channel, const std::int32_t* weight, int pixels,
                 std::uint8_t* out);
  // For quads, the heaviest weight that one byte of a term holds: 127 where
  // sum_terms takes the bytes as signed, 128 where two products of signed
  // samples must fit 16 bits. A heavier weight's rest goes to a second term.
  int byte_weight_max = 0;
  // As sum_terms, for two consecutive output rows at once: their sums into
  // first_out and second_out. May reorder the terms of each kind. Null where
  // the path sums one row at a time.
  void (*sum_term_pairs)(const TermPairs& terms, std::ptrdiff_t samples, std::int32_t* first_out,
                         std::int32_t* second_out) = nullptr;
  // What the rearrangement subtracts from each sample, modulo 256, so that
  // sum_terms takes it as a signed byte; sum_terms adds it back.
  std::uint8_t sample_bias = 0;
};

// What the programs need of one path: its routines and what choosing it
// takes, as its source defines it under the name
// <name with '-' as '_'>_window_path. What the benchmark needs beside, its
// counts and its probes of the core's rates, is the benchmark's own
// (tools/benchmarks/window_path_costs.h).
struct WindowPathDescriptor {
  const char* name;  // as window-path prints it
  // Whether the running processor (and its operating system) runs the path's
  // instructions; null where every processor that the path is built for
  // does. `lacking` says why not. Compiled with its source's flags, the test
  // only reads the runtime's or the kernel's record of the processor
  // (__builtin_cpu_supports, getauxval), which takes no instruction of the
  // path's own.
  bool (*processor_runs)();
  const char* lacking;
  WindowPathRoutines routines;
  // Taps heavier than this go to the path named `heavier_weights`; none when
  // that is null.
  int max_weight;
  const char* heavier_weights;
};

// The paths this build carries, in the order of the build's list (fastest
// first), then the plain path.
std::span<const WindowPath> window_paths();

// As window-path prints it: "avx512-vnni", "avx2", "sse2", "neon-dotprod", "neon", "plain", ...
const char* window_path_name(WindowPath path);

// Whether the running processor can run the path; if not, `why` (when given)
// receives the reason.
bool window_path_runs(WindowPath path, const char** why = nullptr);

// The path that the programs take: the one that SMOOTHING_WINDOW_PATH names
// where it names one that the processor runs, otherwise the first path of
// window_paths() that the running processor runs.
WindowPath best_window_path();

// The routines of `path` for taps no heavier than `max_weight`. A path whose
// weights can't hold that weight gives those of the path that can.
WindowPathRoutines window_path_routines(WindowPath path, int max_weight);

// Where in a cache line a term's elements start: 0, 16, 32 or 48 bytes past a
// line (places 0 to 3), or elsewhere (4).
inline constexpr int term_places = 5;

// Reorders terms[0, count) by place, in place: the terms of place p are then
// terms[run[p]] to terms[run[p + 1] - 1].
void sort_terms_by_place(TapTerm* terms, int count, std::array<int, term_places + 1>& run);
void sort_terms_by_place(TapTermPair* terms, int count, std::array<int, term_places + 1>& run);

// The AVX2 paths' division (window_avx2_pairs.cpp).
void divide_avx2(const std::int32_t* channel, const std::int32_t* weight, int pixels,
                 std::uint8_t* out);

// The SSE2 path's division, which the SSSE3 path takes too (window_sse2.cpp).
void divide_sse2(const std::int32_t* channel, const std::int32_t* weight, int pixels,
                 std::uint8_t* out);

// The 16-bit paths' rearrangement into pairs, compiled for the x86-64
// baseline (window_sse2.cpp).
void rearrange_pairs_sse2(const std::uint8_t* padded, std::ptrdiff_t count, std::uint8_t* out);
