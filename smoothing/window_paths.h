// The paths of the stretch routine: instruction sets that the processor may or
// may not have, each with its own layout of the rearranged source rows and its
// own inner loop. The program picks the best path that the processor runs when
// it starts; tests and benchmarks may ask for any path the processor runs.
//
// Every path computes the same exact integer sums, so all give the same bytes.
// This header is shared by sources compiled for different instruction sets:
// it declares functions and defines only constants, no code that the linker
// could take from a source compiled for another instruction set.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

enum class WindowPath {
  avx512_vnni,    // 512-bit byte dot products of four taps, on quads
  avx2,           // 256-bit 16-bit multiply-adds of two taps, on pairs
  sse2,           // the same in 128 bits, on every x86-64 processor
  plain,          // plain loops on pairs, for any processor
  avx2_unpacked,  // 256 bits on the source bytes, unpacked to pairs for every
                  // two taps: the earlier inner loop, kept for comparison
};

inline constexpr WindowPath every_window_path[] = {WindowPath::avx512_vnni, WindowPath::avx2,
                                                   WindowPath::sse2, WindowPath::plain,
                                                   WindowPath::avx2_unpacked};

// "avx512-vnni", "avx2", "sse2", "plain", "avx2-unpacked".
const char* window_path_name(WindowPath path);

// Whether this build carries the path and the running processor can run it;
// if not, `why` (when given) receives the reason.
bool window_path_runs(WindowPath path, const char** why = nullptr);

// The fastest path this build carries that the running processor runs.
WindowPath best_window_path();

// One term of a path's sum: `weight` packs the weights of the taps of one
// group (four signed bytes for quads, two 16-bit halves, the first tap low,
// otherwise), and `at` is that group's first element in a rearranged row.
struct TapTerm {
  const std::uint8_t* at;
  std::uint32_t weight;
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
  // reorder the terms.
  void (*sum_terms)(TapTerm* terms, int count, std::ptrdiff_t samples, std::int32_t* out);
  // Sets out[3 i + s] to channel[3 i + s] / weight[i], for i < pixels, for
  // the sums of the radii the path takes; null for the portable division.
  void (*divide)(const std::int32_t* channel, const std::int32_t* weight, int pixels,
                 std::uint8_t* out);
};

// The routines of `path` for taps no heavier than `max_weight`. A path whose
// weights can't hold that weight gives those of the next path that can.
WindowPathRoutines window_path_routines(WindowPath path, int max_weight);

// Where in a cache line a term's elements start: 0, 16, 32 or 48 bytes past a
// line (places 0 to 3), or elsewhere (4).
inline constexpr int term_places = 5;

// Reorders terms[0, count) by place, in place: the terms of place p are then
// terms[run[p]] to terms[run[p + 1] - 1].
void sort_terms_by_place(TapTerm* terms, int count, std::array<int, term_places + 1>& run);

// The paths' routines, each in a source compiled for its instruction set.
void rearrange_pairs_plain(const std::uint8_t* padded, std::ptrdiff_t count, std::uint8_t* out);
void sum_pairs_plain(TapTerm* terms, int count, std::ptrdiff_t samples, std::int32_t* out);
void rearrange_bytes(const std::uint8_t* padded, std::ptrdiff_t count, std::uint8_t* out);
void rearrange_pairs_sse2(const std::uint8_t* padded, std::ptrdiff_t count, std::uint8_t* out);
void sum_pairs_sse2(TapTerm* terms, int count, std::ptrdiff_t samples, std::int32_t* out);
void sum_pairs_avx2(TapTerm* terms, int count, std::ptrdiff_t samples, std::int32_t* out);
void sum_bytes_avx2_unpacked(TapTerm* terms, int count, std::ptrdiff_t samples, std::int32_t* out);
void rearrange_quads_avx512(const std::uint8_t* padded, std::ptrdiff_t count, std::uint8_t* out);
void divide_avx512(const std::int32_t* channel, const std::int32_t* weight, int pixels,
                   std::uint8_t* out);
void sum_quads_avx512_vnni(TapTerm* terms, int count, std::ptrdiff_t samples, std::int32_t* out);
