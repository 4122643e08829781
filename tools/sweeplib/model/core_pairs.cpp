// Measures, for the first N cores that the sweep pins to (the runtime's
// places, or the allowed CPUs), how much of each core a thread pinned there
// gets, and what two threads pinned to two cores cost each other: on a virtual
// machine the declared topology hides which cores are slow to reach, and
// neither it nor a quickest batch shows a core that another process or the
// host keeps busy.
//
//   core-pairs N   first one line per core, "CPUS SHARE": the share of a
//                  window of 20 ms in which a thread pinned there ran, all
//                  the cores' windows at once; then one line per pair of cores
//                  a < b, "CPUS_A CPUS_B REGION LINE": the seconds of an empty
//                  parallel region of two threads, one on each core, and of
//                  one pass of a cache line from one core to the other and its
//                  answer's return, halved; the quickest of a few batches of
//                  some milliseconds each.
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "places.h"

namespace {

constexpr int batches = 3;
constexpr double batch_seconds = 1e-3;
constexpr int region_batch = 100;
constexpr long line_batch = 1000;
// Some turns of the scheduler's between two threads that want one core, so
// that a window sees the other's turns whenever this thread's turn came.
constexpr double share_window_seconds = 20e-3;
// A step between two readings of the clock this long is time in which the
// thread did not run: some hundred times a reading's own.
constexpr double away_step_seconds = 5e-6;

// The quickest of the batches of `work`, which does `count` times what it
// times, in seconds per time.
template <typename Work>
double quickest(long count, Work work) {
  double best = 0;
  for (int batch = 0; batch < batches; ++batch) {
    long done = 0;
    const double start = omp_get_wtime();
    double elapsed = 0;
    do {
      work();
      done += count;
      elapsed = omp_get_wtime() - start;
    } while (elapsed < batch_seconds);
    const double each = elapsed / static_cast<double>(done);
    best = batch == 0 ? each : std::min(best, each);
  }
  return best;
}

// The share of a window in which the calling thread ran, from the steps
// between its readings of the clock: what another thread, the host (steal
// time) or an interrupt took shows as a long step, on any kernel and to the
// microsecond.
double running_share() {
  const double start = omp_get_wtime();
  double last = start;
  double away = 0;
  while (last - start < share_window_seconds) {
    const double now = omp_get_wtime();
    if (now - last >= away_step_seconds) away += now - last;
    last = now;
  }
  return 1 - away / (last - start);
}

// Each core's running share, as many cores at once as the runtime gives
// threads: each thread pins itself to a core of its round, and the windows
// open once all are there, so that no window holds a thread's move.
bool measure_shares(std::span<const std::vector<int>> cores, std::span<double> shares) {
  bool pinned = true;
#pragma omp parallel reduction(&& : pinned)
  {
    const auto team = static_cast<std::size_t>(omp_get_num_threads());
    const auto thread = static_cast<std::size_t>(omp_get_thread_num());
    for (std::size_t first = 0; first < cores.size(); first += team) {
      const std::size_t core = first + thread;
      const bool mine = core < cores.size();
      if (mine) pinned = pin(cores[core]) && pinned;
#pragma omp barrier
      if (mine) shares[core] = running_share();
#pragma omp barrier
    }
  }
  return pinned;
}

void empty_region() {
#pragma omp parallel num_threads(2)
  asm volatile("");
}

// Passes a cache line to and fro: thread 0 writes an odd value, thread 1
// answers with the next even one, `trips` times.
void pass_line(std::atomic<long>& line, long trips) {
  const long start = line.load();
#pragma omp parallel num_threads(2)
  {
    const long parity = omp_get_thread_num();
    for (long value = start + parity; value < start + 2 * trips; value += 2) {
      while (line.load(std::memory_order_acquire) != value) {
      }
      line.store(value + 1, std::memory_order_release);
    }
  }
}

std::string cpus_text(const std::vector<int>& cpus) {
  std::string text;
  for (const int cpu : cpus) {
    if (!text.empty()) text += ',';
    text += std::to_string(cpu);
  }
  return text.empty() ? "any" : text;
}

}  // namespace

int main(int argc, char** argv) {
  int wanted = 0;
  const std::string_view count = argc == 2 ? argv[1] : "";
  if (std::from_chars(count.data(), count.data() + count.size(), wanted).ptr !=
          count.data() + count.size() ||
      wanted < 2) {
    std::printf("usage: core-pairs N (N >= 2)\n");
    return 2;
  }
  const std::vector<std::vector<int>> found = cores();
  const std::size_t used = std::min(found.size(), static_cast<std::size_t>(wanted));
  std::vector<double> shares(used);
  if (!measure_shares(std::span(found).first(used), shares)) {
    std::printf("core-pairs: cannot pin a thread to each of the first %zu cores\n", used);
    return 1;
  }
  struct PairCost {
    std::size_t a, b;
    double region, pass;
  };
  std::vector<PairCost> costs;
  alignas(64) std::atomic<long> line{0};
  for (std::size_t a = 0; a < used; ++a)
    for (std::size_t b = a + 1; b < used; ++b) {
      bool pinned = true;
      // The runtime keeps its threads from one region to the next: pinned
      // once, they stay.
#pragma omp parallel num_threads(2) reduction(&& : pinned)
      pinned = pin(found[omp_get_thread_num() == 0 ? a : b]) && omp_get_num_threads() == 2;
      if (!pinned) {
        std::printf("core-pairs: cannot run two threads on CPUs %s and %s\n",
                    cpus_text(found[a]).c_str(), cpus_text(found[b]).c_str());
        return 1;
      }
      const double region = quickest(region_batch, [] {
        for (int i = 0; i < region_batch; ++i) empty_region();
      });
      const double pass = quickest(2 * line_batch, [&] { pass_line(line, line_batch); });
      costs.push_back({a, b, region, pass});
    }
  // Printed once all is measured, so that a refusal is all a failed probe prints.
  for (std::size_t core = 0; core < used; ++core)
    std::printf("%s %.4f\n", cpus_text(found[core]).c_str(), shares[core]);
  for (const PairCost& cost : costs)
    std::printf("%s %s %.9f %.9f\n", cpus_text(found[cost.a]).c_str(),
                cpus_text(found[cost.b]).c_str(), cost.region, cost.pass);
  return 0;
}
