// Measures the parts of a run of the smoothing versions that an empty region
// does not show, for the sweep's cost model.
//
//   model-parts speeds         one line per core, "CPUS SECONDS": the seconds
//                              that the stretch routine takes over a small
//                              block, the quickest of a few rounds, the
//                              calling thread pinned to the core's CPUs alone; cores in the order of the runtime's
//                              places (OMP_PLACES), or of the allowed CPUs
//                              where there are none.
//   model-parts serial ROWS COLS
//                              "copy_back SECONDS": one copy-back of a picture
//                              of ROWS x COLS between passes; "setup SECONDS":
//                              the kernel, the path's routines and the team's
//                              kept rows that every call of the filter makes
//                              and releases; both in the calling thread on the
//                              first core.
//
// A core's speed is the quickest of interleaved rounds over all cores: other
// work on the machine only ever lengthens a timing, and a burst of it falls on
// one round of every core rather than on all of one core's. The serial parts
// are medians: the copy-back's time varies with where the picture's lines sit.
#include <omp.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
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

int print_speeds() {
  const Pictures block(block_rows, block_cols);
  const Kernel kernel;
  const auto kept = std::unique_ptr<KeptRows>(new (std::nothrow) KeptRows);
  if (!block.made() || kernel.table == nullptr || kept == nullptr) {
    std::printf("model-parts: out of memory\n");
    return 1;
  }
  PassFrame frame{block.src.table, block.dst.table, kernel.table, radius, block_rows, block_cols,
                  window_path_routines(best_window_path(), kernel.table[radius][radius])};
  frame.kept = kept.get();
  frame.kept_threads = 1;
  const auto pass = [&frame] {
    ++frame.pass;  // each call a pass of its own, as a whole block of rows is
    smooth_rows(frame, 0, frame.rows, 0, frame.cols);
  };
  const std::vector<std::vector<int>> found = cores();
  std::vector<std::vector<double>> seconds(found.size());
  for (int round = 0; round < rounds; ++round)
    for (std::size_t core = 0; core < found.size(); ++core) {
      if (!pin(found[core])) {
        std::printf("model-parts: cannot run on CPU %d\n", found[core].front());
        return 1;
      }
      seconds[core].push_back(seconds_per_call(pass));
    }
  for (std::size_t core = 0; core < found.size(); ++core) {
    for (std::size_t i = 0; i < found[core].size(); ++i)
      std::printf("%s%d", i == 0 ? "" : ",", found[core][i]);
    std::printf("%s %.9f\n", found[core].empty() ? "any" : "", std::ranges::min(seconds[core]));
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
  if (what == "speeds" && argc == 2)
    status = print_speeds();
  else if (what == "serial" && argc == 4 && parse_size(argv[2], rows) && parse_size(argv[3], cols) &&
           fits_pixel_limit(rows, cols))
    status = print_serial(rows, cols);
  else
    std::printf("usage: model-parts speeds | model-parts serial ROWS COLS\n");
  return std::fflush(stdout) == 0 ? status : 1;
}
