// The measured parts of a call through the pass loop, for pass bodies with a
// planted part: serial time, a slow thread, a long hold of the merge's lock.
// The planted part must come out the largest and the parts must add up to the
// call's time; nothing here depends on how fast the machine is. Planted waits
// sleep, so that a team larger than the cores doesn't compete for them. Then
// the time that others took from a call's threads, as read from the kernel's
// files and taken out of the parts.
#include <omp.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "filter_parts.h"
#include "merge.h"
#include "passes.h"
#include "picture.h"
#include "taken_time.h"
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
    std::vector<std::pair<std::string, double>> named;
    for (const SuitePart& part : suite_parts) named.emplace_back(part.name, parts.*part.seconds);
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

TEST(Parts, TakenTimeComesOutOfThePartsItLengthenedInProportion) {
  const auto parts = [](double startup, double serial, double regions, double imbalance, double work,
                        double taken) {
    FilterParts made;
    made.startup = startup;
    made.serial = serial;
    made.regions = regions;
    made.imbalance = imbalance;
    made.work = work;
    made.taken = taken;
    return made;
  };
  const struct {
    const char* label;
    FilterParts before;
    double taken;
    FilterParts after;
  } cases[] = {
      {"nothing taken", parts(1, 1, 2, 0, 4, 0), 0, parts(1, 1, 2, 0, 4, 0)},
      {"half of the lengthened", parts(2, 1, 2, 1, 4, 0), 5, parts(1, 0.5, 1, 0.5, 2, 5)},
      {"more than all of them", parts(1, 1, 2, 1, 4, 0), 10, parts(0, 0, 0, 0, 0, 9)},
      {"a reading behind the clock", parts(0, 1, 0, 0, 1, 0), -1, parts(0, 1, 0, 0, 1, 0)},
  };
  for (const auto& c : cases) {
    FilterParts taken_out = c.before;
    take_out(taken_out, c.taken);
    for (const SuitePart& part : suite_parts)
      EXPECT_DOUBLE_EQ(taken_out.*part.seconds, c.after.*part.seconds) << c.label << ": " << part.name;
  }
}

TEST(TakenTime, ReadsTheKernelsFields) {
  EXPECT_EQ(parse_schedstat("5000 1200 7\n").value().waited, 1200u);
  EXPECT_EQ(parse_schedstat("5000 1200 7\n").value().slices, 7u);
  // Fields 3 to 38 of a task's stat, then its processor; the command may hold
  // spaces and parentheses of its own.
  std::string stat = "4242 (a) b (c) R";
  for (int field = 4; field < 39; ++field) stat.append(" ").append(std::to_string(field));
  EXPECT_EQ(parse_task_stat(stat + " 13 0 0\n").value().cpu, 13);
  EXPECT_TRUE(parse_task_stat(stat + " 13 0 0\n").value().running);
  std::string sleeping = "4243 (b) S";
  for (int field = 4; field < 40; ++field) sleeping.append(" ").append(std::to_string(field));
  EXPECT_EQ(parse_task_stat(sleeping).value().cpu, 39);
  EXPECT_FALSE(parse_task_stat(sleeping).value().running);
  EXPECT_EQ(parse_steal("cpu12 10 0 5 900 1 0 2 37 0 0").value().cpu, 12);
  EXPECT_EQ(parse_steal("cpu12 10 0 5 900 1 0 2 37 0 0").value().ticks, 37u);
  for (const char* spoilt : {"", "5000", "5000 x 7", "5000 1200"})
    EXPECT_FALSE(parse_schedstat(spoilt).has_value()) << spoilt;
  for (const std::string& spoilt : {std::string("4242 (a) R 1 2"), stat, std::string("4242 a R 1")})
    EXPECT_FALSE(parse_task_stat(spoilt).has_value()) << spoilt;
  // The sum of every processor, a line of fewer fields, and the next lines.
  for (const char* spoilt : {"cpu  10 0 5 900 1 0 2 37 0 0", "cpu3 10 0 5", "intr 1 2 3 4 5 6 7 8 9", "cpux 1"})
    EXPECT_FALSE(parse_steal(spoilt).has_value()) << spoilt;
}

TEST(TakenTime, IsEachThreadsWaitSinceTheFirstReadingOrItsStartAndItsProcessorsSteal) {
  const auto reading = [](std::vector<ThreadClocks> threads, std::vector<double> steal) {
    TakenReading made;
    made.threads.assign(threads.begin(), threads.end());
    made.steal.assign(steal.begin(), steal.end());
    made.read = true;
    return made;
  };
  // Thread 10 waited 3 ms on processor 0, whose steal time grew by 20 ms;
  // thread 11 slept throughout on processor 1, whose steal time grew by half
  // a second; thread 12 began in between, on processor 2; thread 13 ran on
  // processor 2 throughout; thread 9 ended.
  const TakenReading before = reading(
      {{9, 1, 0, 1}, {10, 0, 1'000'000, 5}, {11, 1, 7'000'000, 2}, {13, 2, 0, 1, true}}, {1.0, 2.0, 3.0});
  const TakenReading after = reading(
      {{10, 0, 4'000'000, 9}, {11, 1, 7'000'000, 2}, {12, 2, 500'000, 1}, {13, 2, 0, 1, true}}, {1.02, 2.5, 3.25});
  const std::vector<ThreadTaken> taken = taken_between(before, after);
  ASSERT_EQ(taken.size(), 4u);
  const double expected[] = {0.023, 0.0, 0.2505, 0.25};
  for (std::size_t thread = 0; thread < taken.size(); ++thread) {
    EXPECT_EQ(taken[thread].cpu, after.threads[thread].cpu) << thread;
    EXPECT_NEAR(taken[thread].seconds, expected[thread], 1e-12) << thread;
  }
  EXPECT_NEAR(most_taken(taken), 0.2505, 1e-12);
  TakenReading unread = reading({}, {});
  unread.read = false;
  EXPECT_TRUE(taken_between(unread, after).empty());
  EXPECT_TRUE(taken_between(before, unread).empty());
  EXPECT_EQ(most_taken({}), 0.0);
}

// The process's own threads, this one among them, where the kernel keeps
// scheduler statistics (a kernel without them reads nothing).
TEST(TakenTime, ReadsThisProcesssThreads) {
  const TakenReading now = read_taken();
  if (!now.read) GTEST_SKIP() << "no /proc/self/task/TID/schedstat";
  EXPECT_TRUE(std::ranges::any_of(now.threads, [](const ThreadClocks& thread) { return thread.tid == gettid(); }));
  EXPECT_TRUE(std::ranges::is_sorted(now.threads, {}, &ThreadClocks::tid));
  EXPECT_FALSE(now.steal.empty());
}

}  // namespace
