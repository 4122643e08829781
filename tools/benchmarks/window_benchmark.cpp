// The window routine alone, and the least that a region of Versions 1 and 2
// costs.
#include <benchmark/benchmark.h>
#include <omp.h>

#include "benchmark_pictures.h"
#include "frame.h"

namespace {

// The five passes with every row computed as one stretch by the window
// routine, in one thread and without any parallel region.
void WindowRoutine(benchmark::State& state) {
  const BenchmarkPictures pictures(filter_rows, filter_cols);
  const PassBody serial_pass = [](const PassFrame& frame) {
    for (int y = 0; y < frame.rows; ++y) smooth_span(frame, y, 0, frame.cols);
  };
  for (auto _ : state)
    run_passes(5, 8, pictures.src.table, pictures.dst.table, pictures.rows, pictures.cols,
               serial_pass);
}

// An empty parallel region with a sum reduction over four integers, at the
// default team size; the compiler is only kept from deleting the region.
void EmptyRegion(benchmark::State& state) {
  for (auto _ : state) {
    int weight = 0, red = 0, green = 0, blue = 0;
#pragma omp parallel reduction(+ : weight, red, green, blue)
    benchmark::DoNotOptimize(weight);
    benchmark::DoNotOptimize(weight + red + green + blue);
  }
  state.counters["threads"] = omp_get_max_threads();
}

}  // namespace

BENCHMARK(WindowRoutine)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(EmptyRegion)->Unit(benchmark::kMicrosecond)->UseRealTime();
