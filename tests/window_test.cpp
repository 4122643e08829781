// The stretch routine, on every path the processor runs, against the sum over
// its taps taken one by one: on pictures wide enough for many chunks and
// strips, with stretches, blocks of rows and tap rectangles that reach the
// picture's edges or lie partly outside it, and radii on both sides of the
// largest whose weights fit in bytes.
#include "window.h"

#include <gtest/gtest.h>
#include <omp.h>
#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "block_range.h"
#include "files.h"
#include "kernel.h"
#include "passes.h"
#include "picture.h"
#include "reference_filter.h"
#include "window_path_choice.h"
#include "window_path_costs.h"
#include "window_paths.h"

// A path, in the tests' names and messages, by its name.
void PrintTo(WindowPath path, std::ostream* out) { *out << window_path_name(path); }

namespace {

struct Frame {
  Picture source;
  Picture destination;
  RasterHandle src;
  RasterHandle dst;
  WeightKernel kernel;
  PassFrame pass;

  Frame(int rows, int cols, int radius, unsigned seed, WindowPath path)
      : source(random_picture(rows, cols, seed)),
        destination(random_picture(rows, cols, seed + 1)),
        src(to_raster(source)),
        dst(to_raster(destination)),
        kernel(make_kernel(radius)),
        pass{src.table,
             dst.table,
             kernel,
             radius,
             rows,
             cols,
             window_path_routines(path, kernel[radius][radius])} {}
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

class EveryPath : public ::testing::TestWithParam<WindowPath> {
 protected:
  void SetUp() override {
    const char* why = nullptr;
    if (!window_path_runs(GetParam(), &why))
      GTEST_SKIP() << window_path_name(GetParam()) << ": " << why;
  }
};

TEST_P(EveryPath, AddsExactlyTheTapsInsideThePicture) {
  // Radius 11 is the largest whose weights the byte paths take, with a second
  // term for every weight above 127 where bytes are signed; radius 12 goes to
  // 16-bit weights.
  const struct {
    int rows;
    int cols;
    int radius;
  } pictures[] = {{20, 300, 8}, {1, 130, 8},  {5, 3, 8},    {9, 100, 1}, {3, 260, 42},
                  {4, 70, 0},   {2, 1300, 8}, {24, 90, 11}, {25, 90, 12}};
  std::mt19937 random(5);
  for (const auto& p : pictures) {
    const Frame frame(p.rows, p.cols, p.radius, static_cast<unsigned>(p.cols), GetParam());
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

// Blocks of rows turn the ring of rearranged rows past its size; wide rows are
// cut into strips; a block may start and end anywhere; the largest sums of
// radii 11 and 12 are divided exactly.
TEST_P(EveryPath, SmoothsABlockOfRowsAndNothingElse) {
  const struct {
    int rows;
    int cols;
    int radius;
    int y_begin, y_end, x_begin, x_end;
  } blocks[] = {{18, 290, 8, 0, 18, 0, 290},    {18, 290, 8, 9, 10, 1, 2},
                {18, 290, 8, 17, 18, 100, 290}, {18, 290, 8, 5, 13, 37, 200},
                {40, 1300, 8, 3, 40, 0, 1300},  {30, 200, 42, 0, 30, 0, 200},
                {7, 9, 2, 0, 7, 0, 9},          {30, 90, 11, 0, 30, 0, 90},
                {30, 90, 12, 0, 30, 0, 90},     {12, 40, 0, 2, 11, 0, 40}};
  for (const auto& b : blocks) {
    const Frame frame(b.rows, b.cols, b.radius, 3, GetParam());
    Picture expected = from_raster(frame.dst.table, b.rows, b.cols);
    for (int y = b.y_begin; y < b.y_end; ++y)
      for (int x = b.x_begin; x < b.x_end; ++x) {
        const WindowSums sums = tap_by_tap(frame, y, x, whole_window(b.radius));
        for (int s = 0; s < 3; ++s)
          expected.samples[(static_cast<std::size_t>(y) * b.cols + x) * 3 + s] =
              static_cast<Sample>(sums.channel[s] / sums.weight);
      }
    smooth_rows(frame.pass, b.y_begin, b.y_end, b.x_begin, b.x_end);
    EXPECT_EQ(from_raster(frame.dst.table, b.rows, b.cols), expected)
        << b.rows << " x " << b.cols << " radius " << b.radius << ": rows " << b.y_begin << " to "
        << b.y_end << ", columns " << b.x_begin << " to " << b.x_end;
  }
}

// A picture of one sample throughout takes every 16-bit part of a byte
// path's sums to its extreme at once: 0, which a signed byte holds as -128,
// to the least, and 255 to the greatest. Each row's sums and the averages of
// every pixel, in windows inside the picture and clipped at its edges and
// corners, for radii of byte weights and of 16-bit ones, are those of the
// taps one by one.
TEST_P(EveryPath, SumsPicturesOfExtremeSamplesExactly) {
  for (const int radius : {1, 8, 11, 12})
    for (const Sample value : {Sample{0}, Sample{255}}) {
      const int rows = 2 * radius + 6, cols = 2 * radius + 70;
      Frame frame(rows, cols, radius, 1, GetParam());
      std::fill(frame.source.samples.begin(), frame.source.samples.end(), value);
      for (int y = 0; y < rows; ++y) std::fill_n(frame.src.table[y], 3 * cols, value);
      const std::string where =
          "radius " + std::to_string(radius) + ", sample " + std::to_string(value);
      for (int y = 0; y < rows; ++y) {
        std::vector<std::int32_t> weight(static_cast<std::size_t>(cols), 0);
        std::vector<std::int32_t> channel(static_cast<std::size_t>(3 * cols), 0);
        add_stretch_taps(frame.pass, y, 0, cols, whole_window(radius), weight.data(),
                         channel.data());
        for (int x = 0; x < cols; ++x) {
          const WindowSums expected = tap_by_tap(frame, y, x, whole_window(radius));
          for (int s = 0; s < 3; ++s)
            ASSERT_EQ(channel[3 * static_cast<std::size_t>(x) + s], expected.channel[s])
                << where << ": y " << y << " x " << x;
        }
      }
      smooth_rows(frame.pass, 0, rows, 0, cols);
      Picture expected = frame.source;
      EXPECT_EQ(from_raster(frame.dst.table, rows, cols), expected) << where;
    }
}

// A one-row picture of more samples than an int counts, mapped but never
// touched except near its end, where the routines are asked for the last
// pixels: every sample offset there lies beyond 2^31.
TEST_P(EveryPath, ReachesTheLastPixelsOfAPictureOfMoreSamplesThanAnIntCounts) {
  constexpr int cols = 800'000'000;
  constexpr std::size_t bytes = std::size_t{3} * cols;
  constexpr int tail_pixels = 300;
  struct Mapping {
    Sample* block = nullptr;
    Mapping() {
      void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
      if (mapped != MAP_FAILED) block = static_cast<Sample*>(mapped);
    }
    ~Mapping() {
      if (block != nullptr) munmap(block, bytes);
    }
  } src, dst;
  if (src.block == nullptr || dst.block == nullptr)
    GTEST_SKIP() << "cannot map " << bytes << " bytes";
  for (std::size_t i = bytes - 3 * tail_pixels; i < bytes; ++i)
    src.block[i] = static_cast<Sample>(i * 7 + 3);
  Sample* src_rows[] = {src.block};
  Sample* dst_rows[] = {dst.block};
  const WeightKernel kernel = make_kernel(8);
  const PassFrame frame{
      src_rows, dst_rows, kernel, 8, 1, cols, window_path_routines(GetParam(), kernel[8][8])};
  // The sums of the window of output pixel x, indexed in 64 bits.
  auto expected_sums = [&](int x) {
    WindowSums sums;
    for (int dx = -8; dx <= 8 && x + dx < cols; ++dx) {
      const int w = kernel[8][8 + dx];
      sums.weight += w;
      for (int s = 0; s < 3; ++s)
        sums.channel[s] += w * src.block[std::size_t{3} * static_cast<std::size_t>(x + dx) + s];
    }
    return sums;
  };

  WindowSums pixel;
  add_pixel_taps(frame, 0, cols - 1, whole_window(8), pixel);
  const WindowSums last = expected_sums(cols - 1);
  EXPECT_EQ(pixel.weight, last.weight);
  for (int s = 0; s < 3; ++s) EXPECT_EQ(pixel.channel[s], last.channel[s]) << "sample " << s;

  constexpr int stretch = tail_pixels - 8;
  const int x_begin = cols - stretch;
  std::vector<std::int32_t> weight(stretch, 0), channel(3 * stretch, 0);
  add_stretch_taps(frame, 0, x_begin, cols, whole_window(8), weight.data(), channel.data());
  smooth_rows(frame, 0, 1, x_begin, cols);
  for (int i = 0; i < stretch; ++i) {
    const WindowSums sums = expected_sums(x_begin + i);
    const auto at = static_cast<std::size_t>(i);
    ASSERT_EQ(weight[at], sums.weight) << "pixel " << x_begin + i;
    for (int s = 0; s < 3; ++s) {
      ASSERT_EQ(channel[3 * at + s], sums.channel[s]) << "pixel " << x_begin + i;
      ASSERT_EQ(dst.block[std::size_t{3} * static_cast<std::size_t>(x_begin + i) + s],
                sums.channel[s] / sums.weight)
          << "pixel " << x_begin + i;
    }
  }
  free_kernel(kernel);
}

// A path's sums on their own, with terms whose elements start anywhere in a
// cache line, as the groups of taps of a rearranged row do, and more terms
// than any window gives.
TEST_P(EveryPath, SumsTermsWhereverTheirElementsStart) {
  const WindowPathRoutines routines = window_path_routines(GetParam(), 127);
  // Quads: four bytes of four taps; pairs: two 16-bit samples of two taps;
  // bytes: the source itself, whose taps lie 3 bytes apart.
  const bool quads = routines.taps_per_group == 4;
  const bool pairs = !quads && routines.element_bytes == 4;
  const std::ptrdiff_t samples = 2 * routines.chunk_samples;
  constexpr std::ptrdiff_t lines = 64;
  // Elements of random samples, read from anywhere in the first half.
  std::vector<std::uint8_t> storage(64 * (2 * lines + 1) + 4 * samples);
  auto* block = reinterpret_cast<std::uint8_t*>(
      (reinterpret_cast<std::uintptr_t>(storage.data()) + 63) / 64 * 64);
  std::mt19937 random(11);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution(low, high)(random); };
  for (std::ptrdiff_t i = 0; i < 64 * 2 * lines; ++i)
    block[i] = pairs && i % 2 == 1 ? 0 : static_cast<std::uint8_t>(pick(0, 255));
  for (const int count : {1, 9, 300, 700}) {
    std::vector<TapTerm> terms(static_cast<std::size_t>(count));
    for (TapTerm& term : terms) {
      // Aligned to a line, 16, 32 or 48 bytes past one, or elsewhere.
      const int place = pick(0, 4) < 4 ? 16 * pick(0, 3) : 4 * pick(0, 15);
      term.at = block + 64 * pick(0, lines - 1) + place;
      // Quads: four bytes up to the heaviest that the path's bytes hold.
      term.weight = 0;
      for (int k = 0; k < routines.taps_per_group; ++k)
        term.weight |= static_cast<std::uint32_t>(pick(0, quads ? routines.byte_weight_max : 1000))
                       << 32 / routines.taps_per_group * k;
    }
    std::vector<std::int32_t> sums(static_cast<std::size_t>(samples), -1);
    if (routines.sum_terms != nullptr) {
      routines.sum_terms(terms.data(), count, samples, sums.data());
    } else {
      // A path that sums no row alone sums it as the first of two.
      std::vector<TapTermPair> pairs;
      for (const TapTerm& term : terms) pairs.push_back({term.at, term.weight, 0});
      const auto plan = std::make_unique<TermPlan>();
      std::vector<std::int32_t> second(static_cast<std::size_t>(samples));
      routines.sum_term_pairs({pairs.data(), count, 0, 0, plan.get()}, samples, sums.data(),
                              second.data());
    }
    for (std::ptrdiff_t i = 0; i < samples; ++i) {
      std::int64_t expected = 0;
      for (const TapTerm& term : terms) {
        const std::uint8_t* element = term.at + routines.element_bytes * i;
        const std::uint32_t low = term.weight & 0xFFFF, high = term.weight >> 16;
        if (quads)
          for (int k = 0; k < 4; ++k)
            expected += (term.weight >> 8 * k & 0xFF) * (element[k] ^ routines.sample_bias);
        else if (pairs)
          expected += low * element[0] + high * element[2];
        else
          expected += low * element[0] + high * element[3];
      }
      ASSERT_EQ(sums[static_cast<std::size_t>(i)], expected) << count << " terms, sample " << i;
    }
  }
}

// Two rows' sums at once, where the path has them: terms of the first row
// alone, of both and of the second alone, in any mix (none of a kind
// included), with elements that start anywhere in a cache line, and weights
// up to the heaviest the path's groups hold.
TEST_P(EveryPath, SumsTheTermsOfTwoRowsAtOnce) {
  const WindowPathRoutines routines = window_path_routines(GetParam(), 127);
  if (routines.sum_term_pairs == nullptr)
    GTEST_SKIP() << window_path_name(GetParam()) << " sums one row at a time";
  const bool quads = routines.taps_per_group == 4;
  const std::ptrdiff_t samples = 2 * routines.chunk_samples;
  constexpr std::ptrdiff_t lines = 64;
  std::vector<std::uint8_t> storage(64 * (2 * lines + 1) + 4 * samples);
  auto* block = reinterpret_cast<std::uint8_t*>(
      (reinterpret_cast<std::uintptr_t>(storage.data()) + 63) / 64 * 64);
  std::mt19937 random(17);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution(low, high)(random); };
  // Quads of bytes, or pairs of 16-bit samples: every second byte zero.
  for (std::ptrdiff_t i = 0; i < 64 * 2 * lines; ++i)
    block[i] = !quads && i % 2 == 1 ? 0 : static_cast<std::uint8_t>(pick(0, 255));
  // The weights of one group, packed as sum_terms takes them.
  const auto weights = [&] {
    std::uint32_t packed = 0;
    for (int k = 0; k < routines.taps_per_group; ++k)
      packed |= static_cast<std::uint32_t>(pick(0, quads ? routines.byte_weight_max : 1000))
                << 32 / routines.taps_per_group * k;
    return packed;
  };
  const auto weighed = [&](std::uint32_t weight, const std::uint8_t* element) {
    std::int64_t sum = 0;
    if (quads)
      for (int k = 0; k < 4; ++k)
        sum += (weight >> 8 * k & 0xFF) * (element[k] ^ routines.sample_bias);
    else
      sum = (weight & 0xFFFF) * element[0] + (weight >> 16) * element[2];
    return sum;
  };
  const std::array<int, 3> mixes[] = {{9, 144, 9}, {0, 5, 0}, {3, 0, 0}, {0, 0, 4}, {0, 0, 0},
                                      {1, 300, 2}};
  for (const auto& mix : mixes) {
    std::vector<TapTermPair> terms;
    for (int kind = 0; kind < 3; ++kind)
      for (int t = 0; t < mix[static_cast<std::size_t>(kind)]; ++t)
        terms.push_back({block + 64 * pick(0, lines - 1) + 4 * pick(0, 15),
                         kind < 2 ? weights() : 0u, kind > 0 ? weights() : 0u});
    // The path may reorder them.
    const std::vector<TapTermPair> given = terms;
    const auto plan = std::make_unique<TermPlan>();
    const TermPairs pairs{terms.data(), mix[0], mix[1], mix[2], plan.get()};
    std::vector<std::int32_t> first(static_cast<std::size_t>(samples), -1), second = first;
    routines.sum_term_pairs(pairs, samples, first.data(), second.data());
    for (std::ptrdiff_t i = 0; i < samples; ++i) {
      std::int64_t expected_first = 0, expected_second = 0;
      for (const TapTermPair& term : given) {
        const std::uint8_t* element = term.at + 4 * i;
        expected_first += weighed(term.first, element);
        expected_second += weighed(term.second, element);
      }
      const auto at = static_cast<std::size_t>(i);
      ASSERT_EQ(first[at], expected_first) << mix[0] << ", " << mix[1] << ", " << mix[2]
                                           << " terms, sample " << i;
      ASSERT_EQ(second[at], expected_second) << mix[0] << ", " << mix[1] << ", " << mix[2]
                                             << " terms, sample " << i;
    }
  }
}

// The terms' order that the AVX-512 VNNI path sums in, taken on any processor:
// each place's run holds exactly the terms of that place, and the terms are
// those given, however many and wherever they lie.
TEST(TermsByPlace, AreReorderedIntoOneRunPerPlace) {
  alignas(64) static const std::uint8_t block[64 * 16] = {};
  std::mt19937 random(13);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution(low, high)(random); };
  for (const int count : {0, 1, 2, 9, 300}) {
    std::vector<TapTerm> terms(static_cast<std::size_t>(count));
    for (int t = 0; t < count; ++t)
      terms[static_cast<std::size_t>(t)] = {block + pick(0, 64 * 16 - 1),
                                            static_cast<std::uint32_t>(t)};
    std::vector<TapTerm> sorted = terms;
    std::array<int, term_places + 1> run;
    sort_terms_by_place(sorted.data(), count, run);
    ASSERT_EQ(run[0], 0) << count << " terms";
    ASSERT_EQ(run[term_places], count) << count << " terms";
    for (int p = 0; p < term_places; ++p) {
      ASSERT_LE(run[p], run[p + 1]) << count << " terms, place " << p;
      for (int t = run[p]; t < run[p + 1]; ++t) {
        const auto offset = static_cast<int>((sorted[static_cast<std::size_t>(t)].at - block) % 64);
        EXPECT_EQ(offset % 16 == 0 ? offset / 16 : 4, p) << count << " terms, term " << t;
      }
    }
    // Each weight names its term once.
    std::vector<int> seen(static_cast<std::size_t>(count), 0);
    for (const TapTerm& term : sorted) {
      ASSERT_LT(term.weight, static_cast<std::uint32_t>(count));
      ++seen[term.weight];
      EXPECT_EQ(term.at, terms[term.weight].at) << count << " terms, term " << term.weight;
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), count) << count << " terms";
  }
}

// How the calls of the stretch routine go in one pass of RowByRowInBands.
struct RowByRowCase {
  int rows;
  int cols;
  int radius;
  int passes;
  int start;    // the first output row of a pass
  int team;     // threads that divide the columns; 1: the calling thread alone
  int planned;  // threads the passes keep rows for
};
const RowByRowCase* row_by_row_case = nullptr;

// One call per output row, as Version 3 makes them, in the orders that kept
// rows must not be fooled by. The rows go from `start` down, on from the
// first after the last, in three bands: the middle one in two column blocks,
// each down the band, the others whole. So a thread's calls continue row after
// row; go on to the next row with other columns, into the middle band and out
// of it; go back up with other columns; and wrap. A pass's last call, of row
// start - 1, and the next pass's first, of row start, have the same columns:
// only the pass tells the kept rows stale.
void row_by_row_in_bands(const PassFrame& frame) {
  const RowByRowCase& c = *row_by_row_case;
  const auto calls = [&](int x_begin, int x_end) {
    const int middle = (x_begin + x_end) / 2;
    for (int band = 0; band < 3; ++band) {
      const std::pair<int, int> blocks[] = {{x_begin, band == 1 ? middle : x_end}, {middle, x_end}};
      for (int b = 0; b < (band == 1 ? 2 : 1); ++b) {
        if (blocks[b].first >= blocks[b].second) continue;
        for (int i = band * c.rows / 3; i < (band + 1) * c.rows / 3; ++i) {
          const int y = (c.start + i) % c.rows;
          smooth_rows(frame, y, y + 1, blocks[b].first, blocks[b].second);
        }
      }
    }
  };
  if (c.team == 1) {
    calls(0, frame.cols);
    return;
  }
#pragma omp parallel num_threads(c.team)
  {
    const BlockRange mine = block_range(frame.cols, c.team, omp_get_thread_num());
    if (!mine.empty()) calls(mine.begin, mine.end);
  }
}

// Every pixel of several passes made row by row, each thread keeping the
// rows it computed ahead, against the serial loop nest: in one column,
// narrower and wider than the window, radii 0 to the largest, several strips,
// blocks that end inside a pass, a stretch too wide for a whole block of kept
// rows, and a team with a thread beyond those the rows were planned for.
TEST_P(EveryPath, KeepsRowsOnlyForTheCallsThatFollowThem) {
  const RowByRowCase cases[] = {
      {1, 40, 8, 3, 0, 1, 1},     {20, 1, 8, 3, 7, 1, 1},    {17, 5, 8, 3, 9, 1, 1},
      {30, 64, 0, 3, 11, 1, 1},   {30, 64, 1, 3, 4, 1, 1},   {40, 1300, 8, 3, 13, 1, 1},
      {24, 300, 11, 3, 5, 1, 1},  {24, 300, 12, 3, 5, 1, 1}, {20, 150, 42, 2, 6, 1, 1},
      {30, 2000, 8, 3, 10, 3, 2}, {200, 70, 8, 2, 37, 1, 1}, {200, 90, 8, 2, 101, 3, 3},
      {70, 20000, 1, 2, 3, 1, 1},
  };
  const int default_team = omp_get_max_threads();
  for (const RowByRowCase& c : cases) {
    const Picture input = random_picture(c.rows, c.cols, static_cast<unsigned>(c.cols + c.radius));
    Picture expected_src;
    const Picture expected = reference_smooth(input, c.passes, c.radius, &expected_src);
    RasterHandle src(to_raster(input));
    RasterHandle dst(to_raster(random_picture(c.rows, c.cols, 1)));
    row_by_row_case = &c;
    omp_set_num_threads(c.planned);
    const int status = run_passes(c.passes, c.radius, src.table, dst.table, c.rows, c.cols,
                                  row_by_row_in_bands, LoopSpan::output, GetParam());
    omp_set_num_threads(default_team);
    const std::string where = std::to_string(c.rows) + " x " + std::to_string(c.cols) +
                              ", radius " + std::to_string(c.radius) + ", team " +
                              std::to_string(c.team);
    ASSERT_EQ(status, 0) << where;
    EXPECT_EQ(from_raster(dst.table, c.rows, c.cols), expected) << where;
    EXPECT_EQ(from_raster(src.table, c.rows, c.cols), expected_src) << where;
  }
}

// SMOOTHING_WINDOW_PATH's values, as window-path takes them (the path it
// prints) and as a smoothing program does (the same picture on every path it
// runs); any other name, or that of a path the processor lacks, ends both with
// status 1 and the same one line, and the program writes no picture.
TEST(ChosenWindowPath, IsTakenByTheProgramsOrRefusedWithStatus1) {
  const std::filesystem::path program_dir = PROGRAM_DIR;
  std::string runs;
  WindowPath best = nullptr, lacked = nullptr;
  for (const WindowPath path : window_paths()) {
    if (!window_path_runs(path)) {
      lacked = path;
      continue;
    }
    runs += (runs.empty() ? "" : ", ") + std::string(window_path_name(path));
    if (best == nullptr) best = path;
  }
  const auto refusal = [&](const std::string& value, const std::string& why) {
    return "SMOOTHING_WINDOW_PATH=" + value + ": " + why + "; this processor runs " + runs + "\n";
  };
  struct Case {
    std::optional<std::string> value;  // none: unset
    std::string out;                   // window-path's output
    int status;
  };
  std::vector<Case> cases = {
      {std::nullopt, std::string(window_path_name(best)) + "\n", 0},
      {"", std::string(window_path_name(best)) + "\n", 0},
      {"fastest", refusal("fastest", "no such path in this build"), 1},
      {"PLAIN", refusal("PLAIN", "no such path in this build"), 1},
      {"plain ", refusal("plain ", "no such path in this build"), 1},
  };
  for (const WindowPath path : window_paths())
    if (window_path_runs(path))
      cases.push_back({window_path_name(path), std::string(window_path_name(path)) + "\n", 0});
  if (lacked != nullptr)
    cases.push_back({window_path_name(lacked), refusal(window_path_name(lacked), lacked->lacking), 1});

  ScratchDir dir;
  write_file(dir / "Zelbo.ppm", p3_text(random_picture(30, 70, 9)));
  std::optional<std::string> default_picture;
  for (const Case& c : cases) {
    const std::string where = c.value ? "'" + *c.value + "'" : "unset";
    RunSettings settings;
    settings.threads = 1;
    if (c.value) settings.environment.push_back("SMOOTHING_WINDOW_PATH=" + *c.value);
    const ProgramRun path_run = run_program(program_dir / "window-path", dir.path(), settings);
    EXPECT_EQ(path_run.status, c.status) << where;
    EXPECT_EQ(path_run.out, c.out) << where;
    std::filesystem::remove(dir / "zelbo-fil.ppm");
    const ProgramRun smoothed = run_program(program_dir / "smooth4", dir.path(), settings);
    EXPECT_EQ(smoothed.status, c.status) << where;
    if (c.status != 0) {
      EXPECT_EQ(smoothed.out, c.out) << where;
      EXPECT_FALSE(std::filesystem::exists(dir / "zelbo-fil.ppm")) << where;
      continue;
    }
    const std::string picture = read_file(dir / "zelbo-fil.ppm");
    if (!default_picture) default_picture = picture;
    EXPECT_EQ(picture, *default_picture) << where;
  }
}

std::string test_name(const ::testing::TestParamInfo<WindowPath>& info) {
  std::string name = window_path_name(info.param);
  for (char& c : name)
    if (c == '-') c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Paths, EveryPath, ::testing::ValuesIn(window_paths()), test_name);
// The benchmark's paths kept to compare with write the same pictures too.
INSTANTIATE_TEST_SUITE_P(ComparedPaths, EveryPath, ::testing::ValuesIn(compared_window_paths()),
                         test_name);

}  // namespace
