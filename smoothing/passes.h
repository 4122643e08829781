// The pass loop around a version's pass body, and the copy-back between
// passes. A version supplies only the body of one pass: where its parallel
// regions sit and how it hands parts of the window to the window routines.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "raster.h"
#include "window_paths.h"

struct KeptRings;  // window.h

inline constexpr int filtro_ok = 0;
inline constexpr int filtro_no_memory = -3;
// A radius outside 0..max_radius gets the status of a kernel that can't be
// allocated: callers tell only zero from non-zero.
inline constexpr int filtro_radius_out_of_range = -3;

// What one pass reads and writes.
struct PassFrame {
  const Sample* const* src;
  Sample* const* dst;
  const std::int32_t* const* kernel;
  int radius;
  int rows;
  int cols;
  WindowPath path;  // of the stretch routine
  // Counts the passes: between them the source rows keep their addresses but
  // not their content, so rows rearranged in one pass are stale in the next.
  int pass = 0;
  // The stretch routine's rings that thread t keeps from one call to the
  // next, kept[t] for t < kept_threads; none for the threads beyond.
  KeptRings* kept = nullptr;
  int kept_threads = 0;
  // Set by a thread that could not allocate the room of its call, which then
  // left its pixels unwritten; none outside the pass loop.
  std::atomic<bool>* out_of_memory = nullptr;
};

// Computes every destination pixel of one pass from the source.
using PassBody = void (*)(const PassFrame& frame);

// The whole filter around a version's pass body: builds the kernel and the
// kept rings of each thread of a default team (omp_get_max_threads()), runs
// the passes with the copy-back between them, releases both; returns
// filtro_no_memory when an allocation fails. The stretch routine takes
// `path`, the best one that the processor runs unless a benchmark asks for
// another.
int run_passes(int passes, int radius, RowTable src, RowTable dst, int rows, int cols,
               PassBody compute_pass, WindowPath path = best_window_path());

// The copy-back: copies `bytes` bytes of `from` over `to`. With many threads
// the destination's lines sit dirty in other cores' caches; stores that bypass
// the caches spare the reads of those lines, and the next pass reads the
// source once either way.
void copy_back(Sample* to, const Sample* from, std::size_t bytes);
