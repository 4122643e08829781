// What every version of the filter shares: the weight kernel, block_range,
// the window routine and the pass loop with its copy-back. A version supplies
// only the body of one pass: where its parallel regions sit and how it hands
// ranges of the window to the window routine.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "raster.h"

// Above this radius a channel sum of a full window could exceed 32 bits.
inline constexpr int max_radius = 42;

inline constexpr int filtro_ok = 0;
inline constexpr int filtro_no_memory = -3;

// The (2R + 1) x (2R + 1) weights (R - |dy|)^2 + (R - |dx|)^2 + 1 as a table of
// kernel rows over one block: entry [R + dy][R + dx].
using WeightKernel = std::int32_t**;

// Builds the kernel of radius R (0 <= R <= max_radius); nullptr when either
// allocation fails.
WeightKernel make_kernel(int radius);

// Releases the kernel block, then its row table.
void free_kernel(WeightKernel kernel);

// The accumulators of one output pixel.
struct WindowSums {
  std::int32_t weight = 0;
  std::int32_t channel[samples_per_pixel] = {};  // red, green, blue
};

// The sums that the threads of a region merge their parts into (Versions 1
// and 2), alone on a cache line: each merge moves the line to its thread's
// core, and it should move nothing that the other threads are reading.
struct alignas(64) SharedSums {
  WindowSums sums;
};

// Adds `part` into `total`: weight, red, green, blue.
inline void merge_sums(WindowSums& total, const WindowSums& part) {
  total.weight += part.weight;
  for (int s = 0; s < samples_per_pixel; ++s) total.channel[s] += part.channel[s];
}

// Thread `thread` of `threads` takes iterations [begin, end) of a loop of n:
// consecutive blocks of ceil(n / threads), the last one shorter, none for the
// threads behind it.
struct BlockRange {
  int begin;
  int end;
  constexpr bool empty() const { return begin >= end; }
};

constexpr BlockRange block_range(int n, int threads, int thread) {
  std::int64_t block = n / threads;
  if (block * threads != n) ++block;
  const std::int64_t begin = thread * block;
  const std::int64_t end = std::min<std::int64_t>(begin + block, n);
  return {static_cast<int>(begin), static_cast<int>(end)};
}

// What one pass reads and writes.
struct PassFrame {
  const Sample* const* src;
  Sample* const* dst;
  const std::int32_t* const* kernel;
  int radius;
  int rows;
  int cols;
};

// The rows or columns [first, last) of the picture that a window centred at
// `centre` covers, clipped at the picture's edges.
struct WindowExtent {
  int first;
  int last;
  constexpr int count() const { return last - first; }
};

constexpr WindowExtent window_extent(int centre, int radius, int size) {
  return {std::max(centre - radius, 0), std::min(centre + radius + 1, size)};
}

// Window cells by their offsets from the output pixel: rows [dy_begin, dy_end)
// and columns [dx_begin, dx_end), all within -R..R.
struct Taps {
  int dy_begin;
  int dy_end;
  int dx_begin;
  int dx_end;
};

constexpr Taps whole_window(int radius) { return {-radius, radius + 1, -radius, radius + 1}; }

// Keeps the taps' rows that lie inside the picture and the columns that do for
// at least one output pixel of [x_begin, x_end) of row y. False when no tap is
// left.
constexpr bool clip_taps(const PassFrame& frame, int y, int x_begin, int x_end, Taps& taps) {
  taps.dy_begin = std::max(taps.dy_begin, -y);
  taps.dy_end = std::min(taps.dy_end, frame.rows - y);
  taps.dx_begin = std::max(taps.dx_begin, 1 - x_end);
  taps.dx_end = std::min(taps.dx_end, frame.cols - x_begin);
  return taps.dy_begin < taps.dy_end && taps.dx_begin < taps.dx_end;
}

// The window routine. For each output pixel x_begin + i of row y, i from 0 to
// x_end - x_begin - 1, adds the cells `taps` of its window that lie inside the
// picture: their weight to weight[i], weight x sample s to channel[3 i + s].
void add_window_cells(const PassFrame& frame, int y, int x_begin, int x_end, Taps taps,
                      std::int32_t* weight, std::int32_t* channel);

// The same for the one output pixel (y, x). Inline: Versions 1 and 2 call it
// in each of their many regions, for a few cells.
inline void add_window_cells(const PassFrame& frame, int y, int x, Taps taps, WindowSums& sums) {
  if (!clip_taps(frame, y, x, x + 1, taps)) return;
  // Local sums: the stores of bytes elsewhere could alias members of `sums`.
  std::int32_t weight = 0;
  std::int32_t channel[samples_per_pixel] = {};
  for (int dy = taps.dy_begin; dy < taps.dy_end; ++dy) {
    const Sample* in = frame.src[y + dy] + samples_per_pixel * (x + taps.dx_begin);
    const std::int32_t* w = frame.kernel[frame.radius + dy] + frame.radius;
    for (int dx = taps.dx_begin; dx < taps.dx_end; ++dx, in += samples_per_pixel) {
      weight += w[dx];
      for (int s = 0; s < samples_per_pixel; ++s) channel[s] += w[dx] * in[s];
    }
  }
  sums.weight += weight;
  for (int s = 0; s < samples_per_pixel; ++s) sums.channel[s] += channel[s];
}

// Stores the window average of `sums` into destination pixel (y, x).
void store_average(const PassFrame& frame, int y, int x, const WindowSums& sums);

// Computes destination pixels [x_begin, x_end) of row y from their whole
// windows.
void smooth_span(const PassFrame& frame, int y, int x_begin, int x_end);

// The copy-back: copies `bytes` bytes of `from` over `to`. With many threads
// the destination's lines sit dirty in other cores' caches; stores that bypass
// the caches halve the copy's time there, and the next pass reads the source
// once either way.
void copy_back(Sample* to, const Sample* from, std::size_t bytes);

// Computes every destination pixel of one pass from the source.
using PassBody = void (*)(const PassFrame& frame);

// The whole filter around a version's pass body: builds the kernel, runs the
// passes with the copy-back between them, releases the kernel.
int run_passes(int passes, int radius, RowTable src, RowTable dst, int rows, int cols,
               PassBody compute_pass);
