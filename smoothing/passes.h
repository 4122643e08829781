// The pass loop around a version's pass body, and the copy-back between
// passes. A version supplies only the body of one pass: where its parallel
// regions sit and how it hands parts of the window to the window routines.
#pragma once

#include <cstddef>

#include "pass_frame.h"
#include "raster.h"
#include "window_paths.h"

inline constexpr int filtro_ok = 0;
inline constexpr int filtro_no_memory = -3;
// A radius outside 0..max_radius gets the status of a kernel that can't be
// allocated: callers tell only zero from non-zero.
inline constexpr int filtro_radius_out_of_range = -3;

// Computes every destination pixel of one pass from the source.
using PassBody = void (*)(const PassFrame& frame);

// What the threads of a pass body's regions divide, the span of the loop that
// it work-shares (cmake/suite.cmake): the taps of one output pixel's window,
// which the one-pixel routine adds, or output pixels, which the stretch
// routine computes in the rows it keeps for each thread.
enum class LoopSpan { window, output };

// The whole filter around a version's pass body: builds the kernel and, for a
// body whose loop spans output pixels, the kept rows of each thread of a
// default team (omp_get_max_threads()), runs the passes with the copy-back
// between them, releases what it built; returns filtro_no_memory when an
// allocation fails. While a PartsRequest of the
// calling thread lives, the call also measures its parts into it
// (filter_parts.h). The stretch routine takes
// `path`, the best one that the processor runs unless a benchmark asks for
// another, with its routines resolved once for the kernel's weights.
int run_passes(int passes, int radius, RowTable src, RowTable dst, int rows, int cols,
               PassBody compute_pass, LoopSpan span, WindowPath path = best_window_path());

// The copy-back: copies `bytes` bytes of `from` over `to`. With many threads
// the destination's lines sit dirty in other cores' caches; stores that bypass
// the caches spare the reads of those lines, and the next pass reads the
// source once either way.
void copy_back(Sample* to, const Sample* from, std::size_t bytes);
