// The window routine alone, on each of its paths side by side; how much
// slower it computes when every thread of the machine does; and the least
// that a region of Versions 1 and 2 costs.
#include <benchmark/benchmark.h>
#include <omp.h>


#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "benchmark_pictures.h"
#include "core_cycles.h"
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

// A path's bound in cycles per pixel and pass with radius 8 inside the
// picture: its multiply instructions, from its descriptor, over the running
// core's issue rate for that instruction, or its vector loads over the core's
// loads per cycle where that takes longer. 0 where the path's instruction or
// the core's rate is unknown, as for the plain loops' scalar multiplies that
// the compiler turns into vector ones of its choosing.
struct PathBound {
  double multiplies;  // per pixel and pass
  double loads;       // per pixel and pass
  double cycles;
};

PathBound path_bound(WindowPath path, const IssueRates& rates) {
  constexpr int radius = 8, side = 2 * radius + 1, weight_limit = 2 * radius * radius + 1;
  const WindowPathRoutines routines = window_path_routines(path, weight_limit);
  const WindowPathDescriptor& descriptor = *routines.path;
  const int groups = (side + routines.taps_per_group - 1) / routines.taps_per_group;
  // Byte weights: the centre's 129 needs a second term where bytes are signed.
  const bool quads = routines.taps_per_group == 4;
  const int terms = side * groups + (quads && weight_limit > routines.byte_weight_max ? 1 : 0);
  // Two output rows at once load the rows of a window one row taller, once
  // for both.
  const double loaded_terms =
      routines.sum_term_pairs != nullptr ? (side + 1) * groups / 2.0 : terms;
  PathBound bound{terms * 3.0 * descriptor.multiplies_per_term_sample,
                  loaded_terms * 3.0 * descriptor.loads_per_term_sample, 0};
  const double multiply_rate = descriptor.multiply_instruction != nullptr
                                   ? rates.multiply_rate(descriptor.multiply_instruction)
                                   : 0;
  const double load_rate = rates.load_rate(descriptor.load_bytes);
  if (multiply_rate > 0 && load_rate > 0)
    bound.cycles = std::max(bound.multiplies / multiply_rate, bound.loads / load_rate);
  return bound;
}

// Five passes by the stretch routine on one path, in one thread and without
// any parallel region, with the core's cycles per pixel and pass and the
// path's bound on the running core; the label names the core's family and
// how the cycles were counted.
void WindowPathPasses(benchmark::State& state, WindowPath path, PassBody pass) {
  const char* why = nullptr;
  if (!window_path_runs(path, &why)) {
    state.SkipWithError(why);
    return;
  }
  const BenchmarkPictures pictures(filter_rows, filter_cols);
  CoreCycles counter;
  double cycles = 0, clock = 0;
  for (auto _ : state) {
    // Measuring the clock takes its own time, outside the timed one.
    state.PauseTiming();
    counter.start();
    state.ResumeTiming();
    run_passes(5, 8, pictures.src.table, pictures.dst.table, pictures.rows, pictures.cols, pass,
               path);
    state.PauseTiming();
    cycles += counter.stop();
    clock += counter.clock();
    state.ResumeTiming();
  }
  const auto iterations = static_cast<double>(state.iterations());
  const double pixel_passes = 5.0 * pictures.rows * pictures.cols * iterations;
  const IssueRates rates = running_core_rates();
  const PathBound bound = path_bound(path, rates);
  state.counters["cycles_per_pixel_pass"] = cycles / pixel_passes;
  state.counters["multiplies"] = bound.multiplies;
  state.counters["loads"] = bound.loads;
  if (clock > 0) state.counters["clock_ghz"] = clock / iterations / 1e9;
  if (bound.cycles > 0) {
    state.counters["bound_cycles"] = bound.cycles;
    state.counters["over_bound"] = cycles / pixel_passes / bound.cycles;
  }
  const std::string family = rates.family.empty() ? "unknown core " + running_core_id()
                                                  : std::string(rates.family);
  state.SetLabel(family + ", cycles by " + std::string(counter.source()));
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

// The core's own rate of 256-bit 16-bit multiply-adds (vpmaddwd), alone and
// each with the addition that takes its product into one of eight sums, as
// the AVX2 path's sums do. Against the rate in the table of issue rates, it
// says how near the AVX2 path's bound any code can come on this core. In the
// assembler's words, so that no compiler drops, moves or spills them; the
// registers' values don't matter. x86-64 processors with AVX2 only.
#if defined(__x86_64__)
double vpmaddwd_per_cycle(CoreCycles& counter, bool with_additions) {
  constexpr long rounds = 1'000'000, per_round = 32;
  counter.start();
  if (with_additions)
    for (long round = 0; round < rounds; ++round)
      asm volatile(
          ".rept 4\n\t"
          "vpmaddwd %%ymm14, %%ymm0, %%ymm2\n\tvpaddd %%ymm2, %%ymm6, %%ymm6\n\t"
          "vpmaddwd %%ymm14, %%ymm1, %%ymm3\n\tvpaddd %%ymm3, %%ymm7, %%ymm7\n\t"
          "vpmaddwd %%ymm15, %%ymm0, %%ymm4\n\tvpaddd %%ymm4, %%ymm8, %%ymm8\n\t"
          "vpmaddwd %%ymm15, %%ymm1, %%ymm5\n\tvpaddd %%ymm5, %%ymm9, %%ymm9\n\t"
          "vpmaddwd %%ymm14, %%ymm0, %%ymm2\n\tvpaddd %%ymm2, %%ymm10, %%ymm10\n\t"
          "vpmaddwd %%ymm14, %%ymm1, %%ymm3\n\tvpaddd %%ymm3, %%ymm11, %%ymm11\n\t"
          "vpmaddwd %%ymm15, %%ymm0, %%ymm4\n\tvpaddd %%ymm4, %%ymm12, %%ymm12\n\t"
          "vpmaddwd %%ymm15, %%ymm1, %%ymm5\n\tvpaddd %%ymm5, %%ymm13, %%ymm13\n\t"
          ".endr"
          :
          :
          : "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10", "xmm11",
            "xmm12", "xmm13");
  else
    for (long round = 0; round < rounds; ++round)
      asm volatile(
          ".rept 4\n\t"
          "vpmaddwd %%ymm14, %%ymm0, %%ymm2\n\tvpmaddwd %%ymm14, %%ymm1, %%ymm3\n\t"
          "vpmaddwd %%ymm15, %%ymm0, %%ymm4\n\tvpmaddwd %%ymm15, %%ymm1, %%ymm5\n\t"
          "vpmaddwd %%ymm14, %%ymm0, %%ymm6\n\tvpmaddwd %%ymm14, %%ymm1, %%ymm7\n\t"
          "vpmaddwd %%ymm15, %%ymm0, %%ymm8\n\tvpmaddwd %%ymm15, %%ymm1, %%ymm9\n\t"
          ".endr"
          :
          :
          : "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9");
  const double cycles = counter.stop();
  return cycles > 0 ? per_round * static_cast<double>(rounds) / cycles : 0;
}

void CoreMultiplyAdds(benchmark::State& state, bool with_additions) {
  if (!__builtin_cpu_supports("avx2")) {
    state.SkipWithError("the processor lacks AVX2");
    return;
  }
  CoreCycles counter;
  double rate = 0;
  for (auto _ : state) rate += vpmaddwd_per_cycle(counter, with_additions);
  const IssueRates rates = running_core_rates();
  state.counters["vpmaddwd_per_cycle"] = rate / static_cast<double>(state.iterations());
  if (rates.vpmaddwd_ymm > 0) state.counters["table_rate"] = rates.vpmaddwd_ymm;
}
#endif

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
#if defined(__x86_64__)
BENCHMARK_CAPTURE(CoreMultiplyAdds, alone, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CoreMultiplyAdds, with_additions, true)->Unit(benchmark::kMillisecond);
#endif
