// The measured parts of a call through the pass loop, for pass bodies with a
// planted part: serial time, a slow thread, a long hold of the merge's lock.
// The planted part must come out the largest and the parts must add up to the
// call's time; nothing here depends on how fast the machine is. Planted waits
// sleep, so that a team larger than the cores doesn't compete for them.
#include <omp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "filter_parts.h"
#include "merge.h"
#include "passes.h"
#include "picture.h"
#include "window.h"

namespace {

// A function, which a region's default(none) needn't name.
constexpr std::chrono::milliseconds planted_wait() { return std::chrono::milliseconds(50); }
constexpr int team = 4;

struct Measured {
  FilterParts parts;
  double seconds;  // the call's time around it
};

Measured measure(int passes, int rows, int cols, PassBody body, LoopSpan span) {
  const Picture picture = random_picture(rows, cols, 3);
  RasterHandle src(to_raster(picture));
  RasterHandle dst(to_raster(picture));
  omp_set_num_threads(team);
  Measured measured{};
  const PartsRequest measuring(&measured.parts);
  const double t0 = omp_get_wtime();
  EXPECT_EQ(run_passes(passes, 8, src.table, dst.table, rows, cols, body, span), filtro_ok);
  measured.seconds = omp_get_wtime() - t0;
  return measured;
}

// Passes that compute one pixel in the calling thread: around them, the
// copy-backs of a large picture are the call's time, tens of milliseconds,
// so that a time slice lost to another process in the pixel's share can't
// outweigh them. The pixel is in the last row, below which a one-row call
// has no rows to compute ahead for the calls that would follow it.
void one_pixel(const PassFrame& frame) { smooth_rows(frame, frame.rows - 1, frame.rows, 0, 1); }

// One region in which every thread merges at once but the last, which first
// sleeps in its share.
void last_thread_sleeps(const PassFrame& frame) {
#pragma omp parallel default(none) shared(frame)
  {
    SharedSums pixel;
    WindowSums part;
    add_pixel_taps(frame, 0, 0, whole_window(frame.radius), part);
    if (omp_get_thread_num() == omp_get_num_threads() - 1) std::this_thread::sleep_for(planted_wait());
    merge_sums(frame, pixel.sums, part);
  }
}

// One region in which thread 0 holds the measured merge's lock for a while,
// and the others merge meanwhile.
void thread_0_holds_the_lock(const PassFrame& frame) {
  std::atomic<bool> held{false};
#pragma omp parallel default(none) shared(frame, held)
  {
    SharedSums pixel;
    WindowSums part;
    if (omp_get_thread_num() == 0) {
      add_pixel_taps(frame, 0, 0, whole_window(frame.radius), part);
      const std::lock_guard hold(*frame.parts->merge_lock);
      held = true;
      std::this_thread::sleep_for(planted_wait());
    } else {
      while (!held) std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    merge_sums(frame, pixel.sums, part);
  }
}

TEST(Parts, ThePlantedPartIsTheLargestAndThePartsAddUp) {
  const struct {
    std::string planted;
    int passes;
    int rows;
    int cols;
    PassBody body;
    LoopSpan span;
  } cases[] = {
      {"serial", 9, 2000, 3000, one_pixel, LoopSpan::output},
      {"imbalance", 1, 20, 20, last_thread_sleeps, LoopSpan::window},
      {"lock", 1, 20, 20, thread_0_holds_the_lock, LoopSpan::window},
  };
  for (const auto& c : cases) {
    const auto [parts, seconds] = measure(c.passes, c.rows, c.cols, c.body, c.span);
    const std::array<std::pair<std::string, double>, 5> named = {{{"serial", parts.serial},
                                                                   {"regions", parts.regions},
                                                                   {"lock", parts.lock},
                                                                   {"imbalance", parts.imbalance},
                                                                   {"work", parts.work}}};
    double sum = 0;
    for (const auto& [name, part] : named) {
      EXPECT_GE(part, 0.0) << c.planted << ": " << name;
      sum += part;
    }
    const auto largest = std::max_element(named.begin(), named.end(), [](const auto& a, const auto& b) {
      return a.second < b.second;
    });
    EXPECT_EQ(largest->first, c.planted)
        << "serial " << parts.serial << ", regions " << parts.regions << ", lock " << parts.lock
        << ", imbalance " << parts.imbalance << ", work " << parts.work;
    // Within the call's time as its caller sees it, short of it by the call
    // itself: a few microseconds, or a time slice or two when another process
    // took the core just outside the measured part. A part left out (the
    // smallest planted here is a quarter of the call) falls far short.
    EXPECT_LE(sum, seconds) << c.planted;
    EXPECT_GE(sum, 0.9 * seconds - 2e-3) << c.planted;
  }
}

TEST(Parts, AreMeasuredOnlyWhileAsked) {
  FilterParts parts;
  parts.work = -1;  // untouched unless measured
  {
    const PartsRequest measuring(&parts);
    EXPECT_EQ(requested_parts(), &parts);
    {
      const PartsRequest not_measuring(nullptr);
      EXPECT_EQ(requested_parts(), nullptr);
    }
    EXPECT_EQ(requested_parts(), &parts);
  }
  EXPECT_EQ(requested_parts(), nullptr);
  const Picture picture = random_picture(4, 4, 1);
  RasterHandle src(to_raster(picture));
  RasterHandle dst(to_raster(picture));
  EXPECT_EQ(run_passes(1, 8, src.table, dst.table, 4, 4, one_pixel, LoopSpan::output), filtro_ok);
  EXPECT_EQ(parts.work, -1);
}

}  // namespace
