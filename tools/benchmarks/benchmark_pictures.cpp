#include "benchmark_pictures.h"

#include <random>

BenchmarkPictures::BenchmarkPictures(int rows, int cols)
    : rows(rows), cols(cols), src(make_raster(rows, cols)), dst(make_raster(rows, cols)) {
  std::mt19937 generator(12345);
  std::uniform_int_distribution<int> sample(0, 255);
  for (std::size_t i = 0; i < pixel_bytes(rows, cols); ++i)
    src.table[0][i] = static_cast<Sample>(sample(generator));
}
