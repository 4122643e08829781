// The window routine alone, on each of its paths side by side; how much
// slower it computes when every thread of the machine does; and the least
// that a region of Versions 1 and 2 costs.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "benchmark_pictures.h"
#include "empty_regions.h"
#include "passes.h"
#include "window.h"
#include "window_paths.h"

namespace {

// Every row as one stretch, in the calling thread.
void serial_pass(const PassFrame& frame) { smooth_rows(frame, 0, frame.rows, 0, frame.cols); }

// The five passes by the window routine alone, in one thread and without any
// parallel region.
void WindowRoutine(benchmark::State& state) {
  const BenchmarkPictures pictures(filter_rows, filter_cols);
  for (auto _ : state)
    run_passes(5, 8, pictures.src.table, pictures.dst.table, pictures.rows, pictures.cols,
               serial_pass);
}

// Rows one at a time, as Version 3 computes them at one thread: one call per
// row, all in the same thread, which keeps its rings from one to the next.
void row_by_row_pass(const PassFrame& frame) {
  for (int y = 0; y < frame.rows; ++y) smooth_rows(frame, y, y + 1, 0, frame.cols);
}

// The clock that /proc/cpuinfo reports, in cycles per second; 0 if unknown.
double reported_clock() {
  std::ifstream cpuinfo("/proc/cpuinfo");
  for (std::string line; std::getline(cpuinfo, line);)
    if (line.rfind("cpu MHz", 0) == 0) return std::stod(line.substr(line.find(':') + 1)) * 1e6;
  return 0;
}

// A path's multiply instructions per pixel and pass with radius 8 inside the
// picture, from its descriptor, and how many of them a core issues per cycle.
// The issue rates are those of Intel's tables for Golden Cove cores (Sapphire
// Rapids): one 512-bit byte dot product, two 256-bit or 128-bit 16-bit
// multiply-adds per cycle. A path without one, such as the plain loops' scalar
// multiplies that the compiler turns into vector ones of its choosing, has no
// bound.
struct MultiplyBound {
  double per_pixel_pass;
  double per_cycle;
};

MultiplyBound multiply_bound(WindowPath path) {
  constexpr int radius = 8, side = 2 * radius + 1, weight_limit = 2 * radius * radius + 1;
  const WindowPathRoutines routines = window_path_routines(path, weight_limit);
  const int groups = (side + routines.taps_per_group - 1) / routines.taps_per_group;
  // Byte weights: the centre's 129 needs a second term where bytes are signed.
  const bool quads = routines.taps_per_group == 4;
  const int terms = side * groups + (quads && weight_limit > routines.byte_weight_max ? 1 : 0);
  constexpr std::pair<std::string_view, double> issue_rates[] = {
      {"avx512-vnni", 1}, {"avx2", 2}, {"avx2-unpacked", 2}, {"sse2", 2}};
  double per_cycle = 0;
  for (const auto& [name, rate] : issue_rates)
    if (name == window_path_name(routines.path)) per_cycle = rate;
  return {terms * 3.0 * routines.path->multiplies_per_term_sample, per_cycle};
}

// Five passes by the stretch routine on one path, in one thread and without
// any parallel region, with the cycles per pixel and pass at the reported
// clock and the path's bound from its multiply instructions.
void WindowPathPasses(benchmark::State& state, WindowPath path, PassBody pass) {
  const char* why = nullptr;
  if (!window_path_runs(path, &why)) {
    state.SkipWithError(why);
    return;
  }
  const BenchmarkPictures pictures(filter_rows, filter_cols);
  double seconds = 0;
  for (auto _ : state) {
    const double start = omp_get_wtime();
    run_passes(5, 8, pictures.src.table, pictures.dst.table, pictures.rows, pictures.cols, pass,
               path);
    seconds += omp_get_wtime() - start;
  }
  const double pixel_passes = 5.0 * pictures.rows * pictures.cols * state.iterations();
  state.counters["cycles_per_pixel_pass"] = seconds * reported_clock() / pixel_passes;
  const MultiplyBound bound = multiply_bound(path);
  state.counters["multiplies"] = bound.per_pixel_pass;
  if (bound.per_cycle > 0) state.counters["bound_cycles"] = bound.per_pixel_pass / bound.per_cycle;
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

// Each path on the whole picture (Version 4's work) and row by row (Version
// 3's); a path the processor lacks reports why.
[[maybe_unused]] const bool window_paths_registered = [] {
  for (const WindowPath path : window_paths())
    for (const auto& [name, pass] : {std::pair<const char*, PassBody>{"WindowPath/", serial_pass},
                                     {"WindowPathRowByRow/", row_by_row_pass}})
      benchmark::RegisterBenchmark((name + std::string(window_path_name(path))).c_str(),
                                   WindowPathPasses, path, pass)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
  return true;
}();
BENCHMARK(WindowRoutineInEveryThread)
    ->Apply([](benchmark::internal::Benchmark* benchmark) {
      benchmark->ArgName("threads");
      for (const int count : with_default_team({1})) benchmark->Arg(count);
    })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(EmptyRegion)->Unit(benchmark::kMicrosecond)->UseRealTime();
