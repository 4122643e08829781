// One version's Filtro against the plain loop nest with the parallel loop at
// the same place, at one thread, two threads and the default team size.
// Built once per version; SMOOTHING_VERSION names it and SMOOTHING_PLAIN_TWIN
// its plain twin (both from the suite's list of programs).
#include <benchmark/benchmark.h>
#include <omp.h>

#include <span>

#include "benchmark_pictures.h"
#include "filtro.h"
#include "plain_filter.h"

namespace {

using Filter = int (*)(int passes, int radius, RowTable src, RowTable dst, int rows, int cols);

constexpr int version = SMOOTHING_VERSION;
// The plain loop nest with the parallel loop where this version has it.
constexpr Filter plain_twin = SMOOTHING_PLAIN_TWIN;

struct Size {
  int rows;
  int cols;
};

// Versions 1 and 2 enter a region per window row or per pixel: a small
// picture. Versions 3 and 4 are compared at one thread on a larger one, and
// Version 4's speed-up is taken on the large picture.
constexpr bool region_per_pixel = version <= 2;
constexpr Size small_pictures[] = {{region_rows, region_cols}};
constexpr Size larger_pictures[] = {{filter_rows, filter_cols}, {large_rows, large_cols}};

template <Filter filter>
void run_filter(benchmark::State& state) {
  const BenchmarkPictures pictures(static_cast<int>(state.range(0)),
                                   static_cast<int>(state.range(1)));
  omp_set_num_threads(static_cast<int>(state.range(2)));
  for (auto _ : state)
    filter(5, 8, pictures.src.table, pictures.dst.table, pictures.rows, pictures.cols);
}

void pictures_and_threads(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgNames({"rows", "cols", "threads"});
  for (const Size size : region_per_pixel ? std::span<const Size>(small_pictures)
                                          : std::span<const Size>(larger_pictures))
    for (const int threads : with_default_team({1, 2}))
      benchmark->Args({size.rows, size.cols, threads});
}

}  // namespace

BENCHMARK(run_filter<Filtro>)
    ->Name("Filtro")
    ->Apply(pictures_and_threads)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(run_filter<plain_twin>)
    ->Name("PlainFiltro")
    ->Apply(pictures_and_threads)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
