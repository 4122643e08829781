#include "benchmark_pictures.h"

#include <omp.h>

#include <algorithm>
#include <random>
#include <vector>

BenchmarkPictures::BenchmarkPictures(int rows, int cols)
    : rows(rows), cols(cols), src(make_raster(rows, cols)), dst(make_raster(rows, cols)) {
  std::mt19937 generator(12345);
  std::uniform_int_distribution<int> sample(0, 255);
  for (std::size_t i = 0; i < pixel_bytes(rows, cols); ++i)
    src.table[0][i] = static_cast<Sample>(sample(generator));
}

namespace {

void add_thread_counts(benchmark::internal::Benchmark* benchmark, std::vector<int> counts) {
  std::sort(counts.begin(), counts.end());
  counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
  benchmark->ArgName("threads");
  for (const int count : counts) benchmark->Arg(count);
}

}  // namespace

void one_two_and_default_team(benchmark::internal::Benchmark* benchmark) {
  add_thread_counts(benchmark, {1, 2, omp_get_max_threads()});
}

void one_thread_and_default_team(benchmark::internal::Benchmark* benchmark) {
  add_thread_counts(benchmark, {1, omp_get_max_threads()});
}
