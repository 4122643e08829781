// Pictures for the benchmarks.
#pragma once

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

// A small picture for the placements that enter a region per window row or
// per pixel.
inline constexpr int region_rows = 48;
inline constexpr int region_cols = 64;
