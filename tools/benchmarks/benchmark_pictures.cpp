#include "benchmark_pictures.h"

#include <omp.h>

#include <algorithm>
#include <random>

BenchmarkPictures::BenchmarkPictures(int rows, int cols)
    : rows(rows), cols(cols), src(make_raster(rows, cols)), dst(make_raster(rows, cols)) {
  std::mt19937 generator(12345);
  std::uniform_int_distribution<int> sample(0, 255);
  for (std::size_t i = 0; i < pixel_bytes(rows, cols); ++i)
    src.table[0][i] = static_cast<Sample>(sample(generator));
}

std::vector<int> with_default_team(std::vector<int> counts) {
  counts.push_back(omp_get_max_threads());
  std::sort(counts.begin(), counts.end());
  counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
  return counts;
}
