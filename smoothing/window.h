// The window routines: the sums of the weighted taps of output pixels'
// windows, clipped at the picture's edges, and the window average.
// Two routines add taps: the one-pixel routine, inline, for the many small
// regions of Versions 1 and 2, each of which adds a part of one pixel's
// window; and the stretch routine, which adds the taps of a stretch of output
// pixels of one row at once, as Versions 3 and 4 compute them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "filter_parts.h"
#include "pass_frame.h"
#include "raster.h"

// The accumulators of one output pixel.
struct WindowSums {
  std::int32_t weight = 0;
  std::int32_t channel[samples_per_pixel] = {};  // red, green, blue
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

// Taps by their offsets from the output pixel: rows [dy_begin, dy_end) and
// columns [dx_begin, dx_end), all within -R..R.
struct Taps {
  int dy_begin;
  int dy_end;
  int dx_begin;
  int dx_end;
  bool operator==(const Taps&) const = default;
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

// The one-pixel routine: adds to `sums` the taps `taps` of output pixel (y, x)
// that lie inside the picture. In a region, it opens the thread's measured
// share, which the merge closes.
inline void add_pixel_taps(const PassFrame& frame, int y, int x, Taps taps, WindowSums& sums) {
  if (frame.parts != nullptr) open_share(*frame.parts);
  if (!clip_taps(frame, y, x, x + 1, taps)) return;
  // Local sums: a store into `sums` could, for all the compiler knows, change
  // the samples and weights that the loop reads, and force it to load them
  // again after every addition; locals stay in registers.
  std::int32_t weight = 0;
  std::int32_t channel[samples_per_pixel] = {};
  for (int dy = taps.dy_begin; dy < taps.dy_end; ++dy) {
    const Sample* in =
        frame.src[y + dy] + std::ptrdiff_t{samples_per_pixel} * (std::ptrdiff_t{x} + taps.dx_begin);
    const std::int32_t* w = frame.kernel[frame.radius + dy] + frame.radius;
    for (int dx = taps.dx_begin; dx < taps.dx_end; ++dx, in += samples_per_pixel) {
      weight += w[dx];
      for (int s = 0; s < samples_per_pixel; ++s) channel[s] += w[dx] * in[s];
    }
  }
  sums.weight += weight;
  for (int s = 0; s < samples_per_pixel; ++s) sums.channel[s] += channel[s];
}

// What one thread keeps of the stretch routine from one call to the next:
// the averages of the rows that its last call of one output row computed
// ahead, and the room its calls work in, on the heap because a thread's stack
// may be small. Version 3 calls the routine once per output row; computed one
// at a time, each row would rearrange its whole window's source rows again,
// and at widths beyond a few strips those no longer stay in cache from one
// call to the next. So a call of one row that finds no kept average for it
// computes it and the rows below it as one block, as Version 4 does, and
// keeps the averages of the rows below; the calls that follow with the same
// pass, picture, path and columns take theirs. Each call still writes only its
// own row.
struct KeptRows {
  struct Key {
    const Sample* const* src = nullptr;  // none yet: matches no call's picture
    int pass = 0;
    int rows = 0;
    int cols = 0;
    int radius = 0;
    WindowPath path = nullptr;
    int x_begin = 0;
    int x_end = 0;
    bool operator==(const Key&) const = default;
  };
  // Rows in one block: the ring of a block's window rows is filled anew for
  // each, 2R rows more than the block, a small share of its rearrangements
  // for a block this tall. A narrow stretch takes as many rows as 64 rows of
  // 1024 pixels hold, up to 1024, so that its ring isn't filled anew every
  // 64 rows either; the averages kept stay within the second-level cache.
  static constexpr int block_rows = 64;
  static constexpr int max_block_rows = 1024;
  static constexpr std::size_t block_bytes = block_rows * 3 * 1024;
  // Room for the rows below the first of a block of 16384 pixels' width; a
  // wider stretch takes fewer rows at once.
  static constexpr std::size_t ahead_bytes = (block_rows - 1) * 3 * 16384;
  // A call's room: its ring, and the layout, terms and sums of a strip
  // (window.cpp checks that they fit).
  static constexpr std::size_t call_bytes = 448 * 1024;

  Key key;
  int first = 0;  // the kept averages are those of rows [first, last)
  int last = 0;
  Sample ahead[ahead_bytes];
  // The call's room starts on a cache line, the first in `storage`.
  std::uint8_t storage[call_bytes + 64];
};

// The stretch routine: for each output pixel x_begin + i of row y, i from 0 to
// x_end - x_begin - 1, adds the taps `taps` of its window that lie inside the
// picture: their weight to weight[i], weight x sample s to channel[3 i + s].
void add_stretch_taps(const PassFrame& frame, int y, int x_begin, int x_end, Taps taps,
                      std::int32_t* weight, std::int32_t* channel);

// Computes destination pixels [x_begin, x_end) of rows [y_begin, y_end) from
// their whole windows, by the stretch routine: in a region, the thread's whole
// measured share.
void smooth_rows(const PassFrame& frame, int y_begin, int y_end, int x_begin, int x_end);

// Stores the window average of `sums` into destination pixel (y, x), in the
// calling thread between regions: measured as serial time.
void store_average(const PassFrame& frame, int y, int x, const WindowSums& sums);
