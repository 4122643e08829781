// The stretch routine against the sum over its taps taken one by one, on
// pictures wide enough for many chunks of samples, and with stretches and tap
// rectangles that reach the picture's edges or lie partly outside it.
#include "window.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstddef>
#include <random>
#include <vector>

#include "kernel.h"
#include "picture.h"

namespace {

struct Frame {
  Picture source;
  Picture destination;
  RasterHandle src;
  RasterHandle dst;
  WeightKernel kernel;
  PassFrame pass;

  Frame(int rows, int cols, int radius, unsigned seed)
      : source(random_picture(rows, cols, seed)),
        destination(random_picture(rows, cols, seed + 1)),
        src(to_raster(source)),
        dst(to_raster(destination)),
        kernel(make_kernel(radius)),
        pass{src.table, dst.table, kernel, radius, rows, cols} {}
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;
  ~Frame() { free_kernel(kernel); }

  int sample(int y, int x, int s) const {
    return source.samples[(static_cast<std::size_t>(y) * pass.cols + x) * 3 + s];
  }
};

// The sums of output pixel (y, x) over those of `taps` that lie inside the picture.
WindowSums tap_by_tap(const Frame& frame, int y, int x, Taps taps) {
  WindowSums sums;
  for (int dy = taps.dy_begin; dy < taps.dy_end; ++dy)
    for (int dx = taps.dx_begin; dx < taps.dx_end; ++dx) {
      if (y + dy < 0 || y + dy >= frame.pass.rows || x + dx < 0 || x + dx >= frame.pass.cols)
        continue;
      const int w = frame.kernel[frame.pass.radius + dy][frame.pass.radius + dx];
      sums.weight += w;
      for (int s = 0; s < 3; ++s) sums.channel[s] += w * frame.sample(y + dy, x + dx, s);
    }
  return sums;
}

TEST(StretchRoutine, AddsExactlyTheTapsInsideThePicture) {
  const struct {
    int rows;
    int cols;
    int radius;
  } pictures[] = {{20, 300, 8}, {1, 130, 8}, {5, 3, 8}, {9, 100, 1}, {3, 260, 42}, {4, 70, 0}};
  std::mt19937 random(5);
  for (const auto& p : pictures) {
    const Frame frame(p.rows, p.cols, p.radius, static_cast<unsigned>(p.cols));
    const int r = p.radius;
    auto pick = [&](int low, int high) { return std::uniform_int_distribution(low, high)(random); };
    for (int trial = 0; trial < 60; ++trial) {
      const int y = pick(0, p.rows - 1);
      // Whole rows, single pixels, and stretches anywhere, edges included.
      const int x_begin = trial % 3 == 0 ? 0 : pick(0, p.cols - 1);
      const int x_end = trial % 3 == 0   ? p.cols
                        : trial % 3 == 1 ? x_begin + 1
                                         : pick(x_begin + 1, p.cols);
      const int dy_begin = pick(-r, r);
      const int dx_begin = pick(-r, r);
      const Taps taps = trial % 2 == 0 ? whole_window(r)
                                       : Taps{dy_begin, pick(dy_begin + 1, r + 1), dx_begin,
                                              pick(dx_begin + 1, r + 1)};
      const int pixels = x_end - x_begin;
      // The routine adds to what the sums already hold.
      std::vector<std::int32_t> weight(static_cast<std::size_t>(pixels), 7);
      std::vector<std::int32_t> channel(static_cast<std::size_t>(3 * pixels), 11);
      add_stretch_taps(frame.pass, y, x_begin, x_end, taps, weight.data(), channel.data());
      for (int i = 0; i < pixels; ++i) {
        const WindowSums expected = tap_by_tap(frame, y, x_begin + i, taps);
        const auto at = static_cast<std::size_t>(i);
        ASSERT_EQ(weight[at], expected.weight + 7)
            << p.rows << " x " << p.cols << " y " << y << " x " << x_begin + i;
        for (int s = 0; s < 3; ++s)
          ASSERT_EQ(channel[3 * at + s], expected.channel[s] + 11)
              << p.rows << " x " << p.cols << " y " << y << " x " << x_begin + i << " s " << s;
      }
    }
  }
}

TEST(StretchRoutine, SmoothsAStretchAndNothingElse) {
  const Frame frame(18, 290, 8, 3);
  for (const auto& [y, x_begin, x_end] :
       {std::tuple{0, 0, 290}, {9, 1, 2}, {17, 100, 290}, {5, 0, 140}, {12, 37, 200}}) {
    Picture expected = from_raster(frame.dst.table, 18, 290);
    for (int x = x_begin; x < x_end; ++x) {
      const WindowSums sums = tap_by_tap(frame, y, x, whole_window(8));
      for (int s = 0; s < 3; ++s)
        expected.samples[(static_cast<std::size_t>(y) * 290 + x) * 3 + s] =
            static_cast<Sample>(sums.channel[s] / sums.weight);
    }
    smooth_span(frame.pass, y, x_begin, x_end);
    EXPECT_EQ(from_raster(frame.dst.table, 18, 290), expected)
        << "row " << y << ", columns " << x_begin << " to " << x_end;
  }
}

// A one-row picture of more samples than an int counts, mapped but never
// touched except near its end, where the routines are asked for the last
// pixels: every sample offset there lies beyond 2^31.
class WidePicture : public ::testing::Test {
 protected:
  static constexpr int cols = 800'000'000;
  static constexpr std::size_t bytes = std::size_t{3} * cols;
  static constexpr int tail_pixels = 300;

  void SetUp() override {
    for (Sample*& block : blocks) {
      void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
      if (mapped == MAP_FAILED) GTEST_SKIP() << "cannot map " << bytes << " bytes";
      block = static_cast<Sample*>(mapped);
    }
    for (std::size_t i = bytes - 3 * tail_pixels; i < bytes; ++i)
      blocks[0][i] = static_cast<Sample>(i * 7 + 3);
    rows_of_src[0] = blocks[0];
    rows_of_dst[0] = blocks[1];
    kernel = make_kernel(8);
    frame = PassFrame{rows_of_src, rows_of_dst, kernel, 8, 1, cols};
  }
  void TearDown() override {
    free_kernel(kernel);
    for (Sample* block : blocks)
      if (block != nullptr) munmap(block, bytes);
  }

  // The sums of the window of output pixel x, indexed in 64 bits.
  WindowSums expected_sums(int x) const {
    WindowSums sums;
    for (int dx = -8; dx <= 8; ++dx) {
      if (x + dx < 0 || x + dx >= cols) continue;
      const int w = kernel[8][8 + dx];
      sums.weight += w;
      for (int s = 0; s < 3; ++s)
        sums.channel[s] += w * blocks[0][std::size_t{3} * static_cast<std::size_t>(x + dx) + s];
    }
    return sums;
  }

  Sample* blocks[2] = {nullptr, nullptr};
  Sample* rows_of_src[1] = {nullptr};
  Sample* rows_of_dst[1] = {nullptr};
  WeightKernel kernel = nullptr;
  PassFrame frame{};
};

TEST_F(WidePicture, EveryRoutineReachesTheLastPixels) {
  const int last = cols - 1;
  WindowSums pixel;
  add_pixel_taps(frame, 0, last, whole_window(8), pixel);
  const WindowSums expected = expected_sums(last);
  EXPECT_EQ(pixel.weight, expected.weight);
  for (int s = 0; s < 3; ++s) EXPECT_EQ(pixel.channel[s], expected.channel[s]) << "sample " << s;

  constexpr int stretch = tail_pixels - 8;
  const int x_begin = cols - stretch;
  std::vector<std::int32_t> weight(stretch, 0), channel(3 * stretch, 0);
  add_stretch_taps(frame, 0, x_begin, cols, whole_window(8), weight.data(), channel.data());
  smooth_span(frame, 0, x_begin, cols);
  for (int i = 0; i < stretch; ++i) {
    const WindowSums sums = expected_sums(x_begin + i);
    const auto at = static_cast<std::size_t>(i);
    ASSERT_EQ(weight[at], sums.weight) << "pixel " << x_begin + i;
    for (int s = 0; s < 3; ++s) {
      ASSERT_EQ(channel[3 * at + s], sums.channel[s]) << "pixel " << x_begin + i;
      ASSERT_EQ(blocks[1][std::size_t{3} * static_cast<std::size_t>(x_begin + i) + s],
                sums.channel[s] / sums.weight)
          << "pixel " << x_begin + i;
    }
  }
}

}  // namespace
