// Pictures and thread counts for the benchmarks.
#pragma once

#include <benchmark/benchmark.h>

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

// One thread's share of the large picture on which tools/bench-speed times
// smooth4 (2000 x 1500 pixels) at 15 threads.
inline constexpr int share_rows = 100;
inline constexpr int share_cols = 2000;

// A small picture for the placements that enter a region per window row or
// per pixel.
inline constexpr int region_rows = 48;
inline constexpr int region_cols = 64;

// Adds the argument "threads" for one thread, two threads and the OpenMP
// runtime's default team size.
void one_two_and_default_team(benchmark::internal::Benchmark* benchmark);

// The same for one thread and the default team size.
void one_thread_and_default_team(benchmark::internal::Benchmark* benchmark);
