// One version's Filtro against the plain loop nest with the parallel loop at
// the same place, when plain_filter.h has one, at one thread, two threads and
// the default team size, with the passes and radius the programs run
// (suite_table.h). Built once per version; SMOOTHING_SHARED_SPAN and
// SMOOTHING_SHARED_AXIS say what the loop it work-shares runs along (from the
// suite's table of shared loops).
#include <benchmark/benchmark.h>
#include <omp.h>

#include <span>
#include <string_view>

#include "benchmark_pictures.h"
#include "filter_parts.h"
#include "filtro.h"
#include "plain_filter.h"
#include "suite_table.h"

namespace {

// The plain loop nest with the parallel loop where this version has it.
constexpr PlainTwin twin = plain_twin_of(SMOOTHING_SHARED_SPAN, SMOOTHING_SHARED_AXIS);

struct Size {
  int rows;
  int cols;
};

// A version that shares a window's loop enters a region per window row or per
// pixel: a small picture. The others are compared at one thread on a larger
// one, and the outermost's speed-up is taken on the large picture.
constexpr bool region_per_pixel = std::string_view(SMOOTHING_SHARED_SPAN) == "window";
constexpr Size small_pictures[] = {{region_rows, region_cols}};
constexpr Size larger_pictures[] = {{filter_rows, filter_cols}, {large_rows, large_cols}};

template <PlainFilter filter>
void run_filter(benchmark::State& state) {
  const BenchmarkPictures pictures(static_cast<int>(state.range(0)),
                                   static_cast<int>(state.range(1)));
  omp_set_num_threads(static_cast<int>(state.range(2)));
  for (auto _ : state)
    filter(suite_passes, suite_radius, pictures.src.table, pictures.dst.table, pictures.rows, pictures.cols);
}

// Filtro measuring its parts, as the programs do under SMOOTHING_REPORT_PARTS:
// against Filtro, what the measuring costs when asked for.
void run_measured_filter(benchmark::State& state) {
  FilterParts parts;
  const PartsRequest measuring(&parts);
  run_filter<Filtro>(state);
}

void pictures_and_threads(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgNames({"rows", "cols", "threads"});
  for (const Size size : region_per_pixel ? std::span<const Size>(small_pictures)
                                          : std::span<const Size>(larger_pictures))
    for (const int threads : with_default_team({1, 2}))
      benchmark->Args({size.rows, size.cols, threads});
}

// The versions with a region per pass or per output row at one thread on
// pictures of one pixel count, from 64 to 16384 pixels wide: whether one
// placement's routine loses to the other's at some width, as when a row's
// working set outgrows a cache level.
[[maybe_unused]] void widths_at_one_thread(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgNames({"rows", "cols", "threads"});
  for (int cols = width_first; cols <= width_last; cols *= 2)
    benchmark->Args({width_pixels / cols, cols, 1});
}

}  // namespace

BENCHMARK(run_filter<Filtro>)
    ->Name("Filtro")
    ->Apply(pictures_and_threads)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(run_measured_filter)
    ->Name("FiltroMeasured")
    ->Apply(pictures_and_threads)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
[[maybe_unused]] const bool widths_benchmarked = [] {
  if constexpr (!region_per_pixel)
    benchmark::RegisterBenchmark("FiltroByWidth", run_filter<Filtro>)
        ->Apply(widths_at_one_thread)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  return !region_per_pixel;
}();
// Registered only when the version has a twin.
[[maybe_unused]] const bool twin_benchmarked = [] {
  if constexpr (!twin.span.empty())
    benchmark::RegisterBenchmark("PlainFiltro", run_filter<twin.filter>)
        ->Apply(pictures_and_threads)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  return !twin.span.empty();
}();
