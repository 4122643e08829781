// One version's Filtro against the plain loop nest with the parallel loop at
// the same place, at one thread, two threads and the default team size.
// Built once per version; SMOOTHING_VERSION names it.
#include <benchmark/benchmark.h>
#include <omp.h>

#include "benchmark_pictures.h"
#include "filtro.h"
#include "plain_filter.h"

namespace {

using Filter = int (*)(int passes, int radius, RowTable src, RowTable dst, int rows, int cols);

constexpr int version = SMOOTHING_VERSION;
constexpr Filter plain_filters[] = {plain_window_columns, plain_window_rows, plain_output_columns,
                                    plain_output_rows};

// Versions 1 and 2 enter a region per window row or per pixel.
constexpr bool region_per_pixel = version <= 2;
constexpr int rows = region_per_pixel ? region_rows : filter_rows;
constexpr int cols = region_per_pixel ? region_cols : filter_cols;

template <Filter filter>
void run_filter(benchmark::State& state) {
  omp_set_num_threads(static_cast<int>(state.range(0)));
  const BenchmarkPictures pictures(rows, cols);
  for (auto _ : state)
    filter(5, 8, pictures.src.table, pictures.dst.table, pictures.rows, pictures.cols);
  state.counters["rows"] = rows;
  state.counters["cols"] = cols;
}

}  // namespace

BENCHMARK(run_filter<Filtro>)
    ->Name("Filtro")
    ->Apply(one_two_and_default_team)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(run_filter<plain_filters[version - 1]>)
    ->Name("PlainFiltro")
    ->Apply(one_two_and_default_team)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
