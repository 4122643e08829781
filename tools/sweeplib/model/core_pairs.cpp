// Measures what two threads pinned to two cores cost each other, for each
// pair of the first N cores that the sweep pins to (the runtime's places, or
// the allowed CPUs): on a virtual machine the declared topology hides which
// cores are slow to reach.
//
//   core-pairs N   one line per pair of cores a < b, "CPUS_A CPUS_B REGION
//                  LINE": the seconds of an empty parallel region of two
//                  threads, one on each core, and of one pass of a cache line
//                  from one core to the other and its answer's return, halved;
//                  the quickest of a few batches of some milliseconds each.
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "places.h"

namespace {

constexpr int batches = 3;
constexpr double batch_seconds = 1e-3;
constexpr int region_batch = 100;
constexpr long line_batch = 1000;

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
      std::printf("%s %s %.9f %.9f\n", cpus_text(found[a]).c_str(), cpus_text(found[b]).c_str(),
                  region, pass);
    }
  return 0;
}
