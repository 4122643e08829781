// Pictures and thread counts for the benchmarks.
#pragma once

#include <vector>

#include "raster.h"

// A source raster of random samples and a destination raster of the same
// size.
struct BenchmarkPictures {
  int rows;
  int cols;
  RasterHandle src;
  RasterHandle dst;

  BenchmarkPictures(int rows, int cols);
};

// The picture size on which the filters are compared at one thread.
inline constexpr int filter_rows = 768;
inline constexpr int filter_cols = 1024;

// The large picture of smooth4's speed-up, and one thread's share of it at
// 15 threads.
inline constexpr int large_rows = 1500;
inline constexpr int large_cols = 2000;
inline constexpr int share_rows = large_rows / 15;

// The widths of the pictures of one pixel count (16384 x 188) on which the
// outer placements are compared at one thread, in powers of two.
inline constexpr int width_first = 64;
inline constexpr int width_last = 16384;
inline constexpr int width_pixels = 16384 * 188;

// A small picture for the placements that enter a region per window row or
// per pixel.
inline constexpr int region_rows = 48;
inline constexpr int region_cols = 64;

// The thread counts `counts` and the OpenMP runtime's default team size, in
// ascending order, each once.
std::vector<int> with_default_team(std::vector<int> counts);
