// The window routine treats a stretch of output pixels as one sum over the
// window's cells (taps): for each tap it adds weight x source sample over a
// contiguous run of output samples, with the run clipped at the picture's
// edges once per tap, so the inner loop has no test and vectorises. The sums
// are exact integers, so the order of the additions changes nothing.
#include <cstddef>

#include "frame.h"

void add_window_cells(const PassFrame& frame, int y, int x_begin, int x_end, Taps taps,
                      std::int32_t* weight, std::int32_t* channel) {
  const int dy_begin = std::max(taps.dy_begin, -y);
  const int dy_end = std::min(taps.dy_end, frame.rows - y);
  const int dx_begin = std::max(taps.dx_begin, 1 - x_end);
  const int dx_end = std::min(taps.dx_end, frame.cols - x_begin);
  for (int dy = dy_begin; dy < dy_end; ++dy) {
    const Sample* source_row = frame.src[y + dy];
    const std::int32_t* weight_row = frame.kernel[frame.radius + dy];
    for (int dx = dx_begin; dx < dx_end; ++dx) {
      const std::int32_t w = weight_row[frame.radius + dx];
      // Output pixels of the stretch whose cell at this offset lies inside the picture.
      const int first = std::max(x_begin, -dx);
      const int last = std::min(x_end, frame.cols - dx);
      const std::ptrdiff_t pixels = last - first;
      const Sample* __restrict in = source_row + std::ptrdiff_t{samples_per_pixel} * (first + dx);
      std::int32_t* __restrict sums = channel + std::ptrdiff_t{samples_per_pixel} * (first - x_begin);
      for (std::ptrdiff_t i = 0; i < samples_per_pixel * pixels; ++i) sums[i] += w * in[i];
      std::int32_t* __restrict weights = weight + (first - x_begin);
      for (std::ptrdiff_t i = 0; i < pixels; ++i) weights[i] += w;
    }
  }
}

void store_average(const PassFrame& frame, int y, int x, const WindowSums& sums) {
  Sample* out = frame.dst[y] + std::ptrdiff_t{samples_per_pixel} * x;
  for (int s = 0; s < samples_per_pixel; ++s)
    out[s] = static_cast<Sample>(sums.channel[s] / sums.weight);
}

void smooth_span(const PassFrame& frame, int y, int x_begin, int x_end) {
  // Sums of a block of output pixels, small enough to stay in L1.
  constexpr int block_pixels = 128;
  for (int block_begin = x_begin; block_begin < x_end; block_begin += block_pixels) {
    const int block_end = std::min(block_begin + block_pixels, x_end);
    std::int32_t weight[block_pixels] = {};
    std::int32_t channel[samples_per_pixel * block_pixels] = {};
    add_window_cells(frame, y, block_begin, block_end, whole_window(frame.radius), weight, channel);
    Sample* out = frame.dst[y] + std::ptrdiff_t{samples_per_pixel} * block_begin;
    for (int i = 0; i < block_end - block_begin; ++i)
      for (int s = 0; s < samples_per_pixel; ++s)
        out[samples_per_pixel * i + s] =
            static_cast<Sample>(channel[samples_per_pixel * i + s] / weight[i]);
  }
}
