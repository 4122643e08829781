// Measures the parts of a run of the smoothing versions that an empty region
// does not show, for the sweep's cost model.
//
//   model-parts speeds [THREADS...]
//                              one line per core, "CPUS SECONDS": the seconds
//                              that the stretch routine takes over a small
//                              block, the calling thread pinned to the core's
//                              CPUs alone; cores in the order of the runtime's
//                              places (OMP_PLACES), or of the allowed CPUs
//                              where there are none. Then for each team of
//                              THREADS (at most one a core; none of one) that
//                              the runtime gives, "N at once SECONDS...": each
//                              of the first N cores' seconds of a block of its
//                              own, a thread pinned to each as the sweep's
//                              close binding places a team of N, all of them
//                              at once.
//   model-parts serial ROWS COLS
//                              "copy_back SECONDS": one copy-back of a picture
//                              of ROWS x COLS between passes; "setup SECONDS":
//                              the kernel, the path's routines and the team's
//                              kept rows that every call of the filter makes
//                              and releases; both in the calling thread on the
//                              first core.
//
// A core's speed is the quickest of interleaved rounds over all cores and
// teams: other work on the machine only ever lengthens a timing, and a burst
// of it falls on one round of every core rather than on all of one core's. The
// serial parts are medians: the copy-back's time varies with where the
// picture's lines sit.
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string_view>
#include <vector>

#include "kernel.h"
#include "passes.h"
#include "places.h"
#include "window.h"
#include "window_paths.h"

namespace {

// The block the cores' speeds are timed on: a few passes of the filter's
// arithmetic, small enough to stay in a core's own caches.
constexpr int block_rows = 64;
constexpr int block_cols = 512;
constexpr int radius = 8;
// A timing repeats its work for at least this long, far above the clock's
// resolution; the medians are over this many rounds.
constexpr double least_timing_seconds = 4e-3;
constexpr int rounds = 5;

// The seconds of one call of `work`: repeated until the repetitions last
// least_timing_seconds, after one call that warms caches and pages.
template <typename Work>
double seconds_per_call(Work work) {
  work();
  long calls = 0;
  const double start = omp_get_wtime();
  double elapsed = 0;
  do {
    work();
    ++calls;
    elapsed = omp_get_wtime() - start;
  } while (elapsed < least_timing_seconds);
  return elapsed / static_cast<double>(calls);
}

double median(std::vector<double> values) {
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

struct Kernel {
  WeightKernel table = make_kernel(radius);
  Kernel() = default;
  Kernel(const Kernel&) = delete;
  Kernel& operator=(const Kernel&) = delete;
  ~Kernel() { free_kernel(table); }
};

// A source raster of varied samples and a destination of the same size.
struct Pictures {
  RasterHandle src;
  RasterHandle dst;
  Pictures(int rows, int cols) : src(make_raster(rows, cols)), dst(make_raster(rows, cols)) {
    if (src.table == nullptr || dst.table == nullptr) return;
    const std::size_t bytes = pixel_bytes(rows, cols);
    for (std::size_t i = 0; i < bytes; ++i) src.table[0][i] = static_cast<Sample>(i * 7919 % 251);
    std::memset(dst.table[0], 0, bytes);
  }
  bool made() const { return src.table != nullptr && dst.table != nullptr; }
};

// A block of the filter's arithmetic with pictures and kept rows of its own,
// each call of pass() a pass over it.
struct Block {
  Pictures pictures{block_rows, block_cols};
  std::unique_ptr<KeptRows> kept{new (std::nothrow) KeptRows};
  PassFrame frame;
  explicit Block(const Kernel& kernel)
      : frame{pictures.src.table, pictures.dst.table, kernel.table, radius, block_rows, block_cols,
              window_path_routines(best_window_path(), kernel.table[radius][radius])} {
    frame.kept = kept.get();
    frame.kept_threads = 1;
  }
  bool made() const { return pictures.made() && kept != nullptr; }
  void pass() {
    ++frame.pass;  // each call a pass of its own, as a whole block of rows is
    smooth_rows(frame, 0, frame.rows, 0, frame.cols);
  }
};

void print_cpus(const std::vector<int>& cpus) {
  for (std::size_t i = 0; i < cpus.size(); ++i) std::printf("%s%d", i == 0 ? "" : ",", cpus[i]);
  std::printf("%s", cpus.empty() ? "any" : "");
}

// The teams to time: each thread count capped at one thread a core, those of
// two threads or more, each once, smallest first.
std::vector<std::size_t> team_sizes(std::span<const int> thread_counts, std::size_t cores) {
  std::vector<std::size_t> sizes;
  for (const int threads : thread_counts)
    sizes.push_back(std::min(static_cast<std::size_t>(threads), cores));
  std::ranges::sort(sizes);
  sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
  std::erase(sizes, 1);
  return sizes;
}

int print_speeds(std::span<const int> thread_counts) {
  const std::vector<std::vector<int>> found = cores();
  const std::vector<std::size_t> teams = team_sizes(thread_counts, found.size());
  const std::size_t largest = teams.empty() ? 1 : teams.back();
  const Kernel kernel;
  if (kernel.table == nullptr) {
    std::printf("model-parts: out of memory\n");
    return 1;
  }
  std::vector<std::vector<double>> alone(found.size());
  // team_seconds[team][core]: each round's seconds of that core in that team.
  std::vector<std::vector<std::vector<double>>> team_seconds;
  for (const std::size_t team : teams) team_seconds.emplace_back(team);
  // One region for every round, a thread pinned to each of the largest team's
  // cores: a thread outside the team being timed waits at the barrier, which
  // sleeps, where the runtime's idle threads between regions would spin on
  // their cores while others are timed.
  std::unique_ptr<std::barrier<>> step;
  // Set before the threads first meet, read only after: every thread leaves
  // the rounds at the same step.
  std::atomic<bool> failed = false;
  bool pinned_alone = true;  // the calling thread's, on each core in turn
  std::atomic<std::size_t> timed = 0;
  std::size_t given = 0;
#pragma omp parallel num_threads(largest) default(none) \
    shared(found, teams, kernel, alone, team_seconds, step, failed, pinned_alone, timed, largest, given)
  {
    // A team the runtime does not give (a thread limit) is left out.
#pragma omp single
    {
      given = static_cast<std::size_t>(omp_get_num_threads());
      step = std::make_unique<std::barrier<>>(omp_get_num_threads());
    }
    const auto thread = static_cast<std::size_t>(omp_get_thread_num());
    Block block(kernel);
    if (!pin(found[thread]) || !block.made()) failed = true;
    step->arrive_and_wait();
    std::size_t timed_before = 0;
    for (int round = 0; round < rounds && !failed; ++round) {
      if (thread == 0) {
        for (std::size_t core = 0; core < found.size() && pinned_alone; ++core) {
          pinned_alone = pin(found[core]);
          if (pinned_alone) alone[core].push_back(seconds_per_call([&block] { block.pass(); }));
        }
        pinned_alone = pinned_alone && pin(found[0]);
      }
      step->arrive_and_wait();
      for (std::size_t team = 0; team < teams.size() && teams[team] <= given; ++team) {
        // A thread that is done keeps computing until the whole team is, so
        // that every timing runs beside all of the team's others.
        timed_before += teams[team];
        if (thread < teams[team]) {
          team_seconds[team][thread].push_back(seconds_per_call([&block] { block.pass(); }));
          ++timed;
          while (timed < timed_before) block.pass();
        }
        step->arrive_and_wait();
      }
    }
  }
  if (failed || !pinned_alone) {
    std::printf("model-parts: cannot pin a thread to each core alone and to each of %zu at once\n", given);
    return 1;
  }
  for (std::size_t core = 0; core < found.size(); ++core) {
    print_cpus(found[core]);
    std::printf(" %.9f\n", std::ranges::min(alone[core]));
  }
  for (std::size_t team = 0; team < teams.size() && teams[team] <= given; ++team) {
    std::printf("%zu at once", teams[team]);
    for (const std::vector<double>& seconds : team_seconds[team]) std::printf(" %.9f", std::ranges::min(seconds));
    std::printf("\n");
  }
  return 0;
}

int print_serial(int rows, int cols) {
  const std::vector<std::vector<int>> found = cores();
  if (!pin(found.front())) {
    std::printf("model-parts: cannot run on the first core\n");
    return 1;
  }
  const Pictures picture(rows, cols);
  if (!picture.made()) {
    std::printf("model-parts: out of memory for a picture of %d x %d\n", rows, cols);
    return 1;
  }
  const std::size_t bytes = pixel_bytes(rows, cols);
  const int team = omp_get_max_threads();
  bool made = true;
  // What run_passes makes and releases around the passes.
  const auto setup = [team, &made] {
    const Kernel kernel;
    const std::unique_ptr<KeptRows[]> kept(new (std::nothrow) KeptRows[team]);
    made = made && kernel.table != nullptr && kept != nullptr;
    if (made) (void)window_path_routines(best_window_path(), kernel.table[radius][radius]);
  };
  std::vector<double> copying, setting_up;
  for (int round = 0; round < rounds; ++round) {
    copying.push_back(seconds_per_call([&] { copy_back(picture.src.table[0], picture.dst.table[0], bytes); }));
    setting_up.push_back(seconds_per_call(setup));
  }
  if (!made) {
    std::printf("model-parts: out of memory for the kept rows of %d threads\n", team);
    return 1;
  }
  std::printf("copy_back %.9f\nsetup %.9f\n", median(copying), median(setting_up));
  return 0;
}

bool parse_size(std::string_view text, int& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc{} && end == text.data() + text.size() && value > 0 &&
         value <= 1 << 20;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view what = argc > 1 ? argv[1] : "";
  int rows = 0, cols = 0;
  int status = 2;
  std::vector<int> thread_counts;
  bool counted = true;
  for (int i = 2; i < argc && counted; ++i) counted = parse_size(argv[i], thread_counts.emplace_back());
  if (what == "speeds" && counted)
    status = print_speeds(thread_counts);
  else if (what == "serial" && argc == 4 && parse_size(argv[2], rows) && parse_size(argv[3], cols) &&
           fits_pixel_limit(rows, cols))
    status = print_serial(rows, cols);
  else
    std::printf("usage: model-parts speeds [THREADS...] | model-parts serial ROWS COLS\n");
  return std::fflush(stdout) == 0 ? status : 1;
}
