// The window routine alone; how much slower it computes when every thread of
// the machine does; and the least that a region of Versions 1 and 2 costs.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "benchmark_pictures.h"
#include "empty_regions.h"
#include "passes.h"
#include "window.h"

namespace {

// Every row as one stretch, in the calling thread.
void serial_pass(const PassFrame& frame) {
  for (int y = 0; y < frame.rows; ++y) smooth_span(frame, y, 0, frame.cols);
}

// The five passes by the window routine alone, in one thread and without any
// parallel region.
void WindowRoutine(benchmark::State& state) {
  const BenchmarkPictures pictures(filter_rows, filter_cols);
  for (auto _ : state)
    run_passes(5, 8, pictures.src.table, pictures.dst.table, pictures.rows, pictures.cols,
               serial_pass);
}

// Every thread of a region runs the window routine on pictures of its own,
// one thread's share of the large picture. Nothing is shared and no thread
// waits for another's work, so the time at N threads over the time at one is
// how much slower the machine computes when N threads do: N over that ratio
// bounds the speed-up of any placement that splits the work evenly. The
// counter `slowest_over_fastest` is the mean over iterations of the slowest
// thread's time over the fastest's for the same work: on a shared virtual
// machine some cores run slower than others, and an even split waits for the
// slowest.
void WindowRoutineInEveryThread(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  std::vector<std::unique_ptr<BenchmarkPictures>> pictures;
  for (int t = 0; t < threads; ++t)
    pictures.push_back(std::make_unique<BenchmarkPictures>(share_rows, large_cols));
  std::vector<double> seconds(static_cast<std::size_t>(threads));
  double spread = 0;
  for (auto _ : state) {
#pragma omp parallel num_threads(threads)
    {
      const auto thread = static_cast<std::size_t>(omp_get_thread_num());
      const BenchmarkPictures& own = *pictures[thread];
      const double start = omp_get_wtime();
      run_passes(5, 8, own.src.table, own.dst.table, own.rows, own.cols, serial_pass);
      seconds[thread] = omp_get_wtime() - start;
    }
    const auto [fastest, slowest] = std::minmax_element(seconds.begin(), seconds.end());
    spread += *slowest / *fastest;
  }
  state.counters["slowest_over_fastest"] =
      benchmark::Counter(spread, benchmark::Counter::kAvgIterations);
}

// An empty region of Versions 1 and 2, its threads merging four sums under
// the lock, at the default team size.
void EmptyRegion(benchmark::State& state) {
  SharedSums pixel;
  for (auto _ : state) enter_merging_region(pixel);
  state.counters["threads"] = omp_get_max_threads();
}

}  // namespace

BENCHMARK(WindowRoutine)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(WindowRoutineInEveryThread)
    ->Apply([](benchmark::internal::Benchmark* benchmark) {
      benchmark->ArgName("threads");
      for (const int count : with_default_team({1})) benchmark->Arg(count);
    })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(EmptyRegion)->Unit(benchmark::kMicrosecond)->UseRealTime();
