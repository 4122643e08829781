// The window routine alone, on each of its paths side by side; how much
// slower it computes when every thread of the machine does; and the least
// that a region of Versions 1 and 2 costs.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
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
#include "window_path_costs.h"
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
               serial_pass, LoopSpan::output);
}

// Rows one at a time, as Version 3 computes them at one thread: one call per
// row, all in the same thread, which keeps its rings from one to the next.
void row_by_row_pass(const PassFrame& frame) {
  for (int y = 0; y < frame.rows; ++y) smooth_rows(frame, y, y + 1, 0, frame.cols);
}

// The running core's rates of a path's instructions, per cycle, as the
// path's probes measure them: the best of three tries, since other work on the
// core only slows them. 0 where the path has no probe or no entry.
struct CoreRates {
  double multiplies = 0;
  double loads = 0;
};

double probe_rate(CoreCycles& counter, const auto& probe) {
  constexpr long rounds = 200'000;
  double best = 0;
  for (int attempt = 0; attempt < 3; ++attempt) {
    counter.start();
    probe(rounds);
    const double cycles = counter.stop();
    if (cycles > 0) best = std::max(best, probe_per_round * static_cast<double>(rounds) / cycles);
  }
  return best;
}

CoreRates measure_rates(const WindowPathCosts* costs, CoreCycles& counter) {
  CoreRates rates;
  if (costs == nullptr) return rates;
  if (costs->multiply_probe != nullptr)
    rates.multiplies = probe_rate(counter, costs->multiply_probe);
  if (costs->load_probe != nullptr) {
    // The lines the loads read, in the first level cache after the first try.
    alignas(64) static std::uint8_t lines[probe_per_round * 64] = {};
    rates.loads = probe_rate(counter, [&](long rounds) { costs->load_probe(rounds, lines); });
  }
  return rates;
}

// A path's bound in cycles per pixel and pass with radius 8 inside the
// picture: its multiply instructions, from its entry, over the rate at
// which the running core issues them as the path does, or its vector loads
// over the core's loads per cycle where that takes longer. 0 where the path
// measures no rates, as for the plain loops' scalar multiplies that the
// compiler turns into vector ones of its choosing, or for a path without an
// entry, whose counts are 0 too.
struct PathBound {
  double multiplies;  // per pixel and pass
  double loads;       // per pixel and pass
  double cycles;
};

PathBound path_bound(const WindowPathRoutines& routines, const WindowPathCosts* costs,
                     const CoreRates& rates) {
  constexpr int radius = 8, side = 2 * radius + 1, weight_limit = 2 * radius * radius + 1;
  if (costs == nullptr) return {0, 0, 0};
  const int groups = (side + routines.taps_per_group - 1) / routines.taps_per_group;
  // Byte weights: the centre's 129 needs a second term where bytes are signed.
  const bool quads = routines.taps_per_group == 4;
  const int terms = side * groups + (quads && weight_limit > routines.byte_weight_max ? 1 : 0);
  // Two output rows at once load the rows of a window one row taller, once
  // for both.
  const double loaded_terms =
      routines.sum_term_pairs != nullptr ? (side + 1) * groups / 2.0 : terms;
  PathBound bound{terms * 3.0 * costs->multiplies_per_term_sample,
                  loaded_terms * 3.0 * costs->loads_per_term_sample, 0};
  if (rates.multiplies > 0 && rates.loads > 0)
    bound.cycles = std::max(bound.multiplies / rates.multiplies, bound.loads / rates.loads);
  return bound;
}

// The bound from what the core can multiply, in cycles per pixel and pass
// with radius 8 inside the picture: the least multiply-adds that the work
// needs on the fastest byte multiply-add of the path's instruction set,
// whichever the path uses, over that instruction's rate alone on the running
// core. Every product of a pixel's taps, `products` an instruction; and where
// the instruction sums into 16 bits, the widenings of sums that each hold at
// most `sum_weight_limit` of the window's weight, a widening for as many sums
// as an instruction makes. 0 where the instruction set names none or the
// path has no entry.
struct MachineBound {
  double multiplies = 0;  // per pixel and pass
  double rate = 0;        // per cycle
  double cycles = 0;
};

MachineBound machine_bound(const WindowPathCosts* costs, CoreCycles& counter) {
  constexpr int radius = 8, side = 2 * radius + 1;
  MachineBound bound;
  if (costs == nullptr || costs->fastest_byte_multiply.probe == nullptr) return bound;
  const ByteMultiply& multiply = costs->fastest_byte_multiply;
  double window_weight = 0;
  for (int dy = -radius; dy <= radius; ++dy)
    for (int dx = -radius; dx <= radius; ++dx)
      window_weight += (radius - std::abs(dy)) * (radius - std::abs(dy)) +
                       (radius - std::abs(dx)) * (radius - std::abs(dx)) + 1;
  bound.multiplies = 3.0 * side * side / multiply.products;
  if (multiply.sum_weight_limit > 0)
    bound.multiplies += 3.0 * window_weight / multiply.sum_weight_limit / (multiply.products / 2.0);
  bound.rate = probe_rate(counter, multiply.probe);
  if (bound.rate > 0) bound.cycles = bound.multiplies / bound.rate;
  return bound;
}

// The routines that radius 8 takes on `path`.
WindowPathRoutines radius_8_routines(WindowPath path) {
  constexpr int radius = 8;
  return window_path_routines(path, 2 * radius * radius + 1);
}

// What the label says of the core: its identity, how its cycles were counted
// and, under an emulator, that they mean nothing.
std::string core_label(const CoreCycles& counter) {
  const std::string id = running_core_id();
  std::string label = (id.empty() ? "unknown core" : id) + ", cycles by " +
                      std::string(counter.source());
  if (running_emulated()) label += "; emulated: cycles and rates mean nothing";
  return label;
}

// Five passes by the stretch routine on one path, in one thread and without
// any parallel region, with the core's cycles per pixel and pass and the
// path's bound from the rates measured on the running core; the label names
// the core and how the cycles were counted.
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
               LoopSpan::output, path);
    state.PauseTiming();
    cycles += counter.stop();
    clock += counter.clock();
    state.ResumeTiming();
  }
  const auto iterations = static_cast<double>(state.iterations());
  const double pixel_passes = 5.0 * pictures.rows * pictures.cols * iterations;
  // The rates of the path that radius 8 takes, which heavier weights may send
  // to another.
  const WindowPathRoutines routines = radius_8_routines(path);
  const WindowPathCosts* costs = window_path_costs(routines.path);
  const CoreRates rates = measure_rates(costs, counter);
  const PathBound bound = path_bound(routines, costs, rates);
  state.counters["cycles_per_pixel_pass"] = cycles / pixel_passes;
  state.counters["multiplies"] = bound.multiplies;
  state.counters["loads"] = bound.loads;
  if (clock > 0) state.counters["clock_ghz"] = clock / iterations / 1e9;
  if (bound.cycles > 0) {
    state.counters["multiply_rate"] = rates.multiplies;
    state.counters["load_rate"] = rates.loads;
    state.counters["bound_cycles"] = bound.cycles;
    state.counters["over_bound"] = cycles / pixel_passes / bound.cycles;
  }
  // Beside the path's own instructions, what the core can multiply.
  const MachineBound machine = machine_bound(window_path_costs(path), counter);
  if (machine.cycles > 0) {
    state.counters["machine_multiplies"] = machine.multiplies;
    state.counters["machine_rate"] = machine.rate;
    state.counters["machine_bound_cycles"] = machine.cycles;
    state.counters["over_machine_bound"] = cycles / pixel_passes / machine.cycles;
  }
  state.SetLabel(core_label(counter));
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
      run_passes(5, 8, own.src.table, own.dst.table, own.rows, own.cols, serial_pass,
                 LoopSpan::output);
      seconds[thread] = omp_get_wtime() - start;
    }
    const auto [fastest, slowest] = std::minmax_element(seconds.begin(), seconds.end());
    spread += *slowest / *fastest;
  }
  state.counters["slowest_over_fastest"] =
      benchmark::Counter(spread, benchmark::Counter::kAvgIterations);
}

// The running core's rates of a path's multiply instruction, as the path
// uses it, and of its vector loads, by the path's own probes: what its bound
// stands on.
void CoreRatesOfPath(benchmark::State& state, WindowPath path, const WindowPathCosts& costs) {
  const char* why = nullptr;
  if (!window_path_runs(path, &why)) {
    state.SkipWithError(why);
    return;
  }
  CoreCycles counter;
  CoreRates sum;
  for (auto _ : state) {
    const CoreRates rates = measure_rates(&costs, counter);
    sum.multiplies += rates.multiplies;
    sum.loads += rates.loads;
  }
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["multiplies_per_cycle"] = sum.multiplies / iterations;
  state.counters["loads_per_cycle"] = sum.loads / iterations;
  state.SetLabel(std::string(costs.multiply_instruction) + ", " +
                 std::to_string(costs.load_bytes) + "-byte loads; " + core_label(counter));
}

// An empty region of Versions 1 and 2, its threads merging four sums under
// the lock, at the default team size.
void EmptyRegion(benchmark::State& state) {
  SharedSums pixel;
  for (auto _ : state) enter_merging_region(pixel);
  state.counters["threads"] = omp_get_max_threads();
}

// The paths that the build carries, then those kept to compare with.
std::vector<WindowPath> benchmarked_paths() {
  std::vector<WindowPath> paths(window_paths().begin(), window_paths().end());
  paths.insert(paths.end(), compared_window_paths().begin(), compared_window_paths().end());
  return paths;
}

}  // namespace

BENCHMARK(WindowRoutine)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each path on the whole picture (Version 4's work) and row by row (Version
// 3's); a path the processor lacks reports why.
[[maybe_unused]] const bool window_paths_registered = [] {
  for (const WindowPath path : benchmarked_paths())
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
// The rates of each path that has probes.
[[maybe_unused]] const bool core_rates_registered = [] {
  for (const WindowPath path : benchmarked_paths())
    if (const WindowPathCosts* costs = window_path_costs(path);
        costs != nullptr && costs->multiply_probe != nullptr)
      benchmark::RegisterBenchmark(("CoreRates/" + std::string(window_path_name(path))).c_str(),
                                   CoreRatesOfPath, path, *costs)
          ->Unit(benchmark::kMillisecond);
  return true;
}();
