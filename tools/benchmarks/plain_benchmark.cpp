// The plain loop nest at one thread, the yardstick of the window routine and
// of Versions 3 and 4 at one thread. Built with the suite's flags and, as
// bench-plain-o2, at -O2 without tuning.
#include <benchmark/benchmark.h>

#include "benchmark_pictures.h"
#include "plain_filter.h"

namespace {

void PlainLoopNest(benchmark::State& state) {
  const BenchmarkPictures pictures(filter_rows, filter_cols);
  for (auto _ : state)
    plain_loop_nest(5, 8, pictures.src.table, pictures.dst.table, pictures.rows, pictures.cols);
}

}  // namespace

BENCHMARK(PlainLoopNest)->Unit(benchmark::kMillisecond)->UseRealTime();
