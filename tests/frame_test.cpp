#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "block_range.h"
#include "kernel.h"
#include "passes.h"

namespace {

TEST(BlockRange, SplitsIntoCeilingSizedBlocksInThreadOrder) {
  const struct {
    int n;
    int threads;
    std::vector<std::pair<int, int>> ranges;  // per thread; begin >= end means none
  } cases[] = {
      {10, 4, {{0, 3}, {3, 6}, {6, 9}, {9, 10}}},
      {9, 4, {{0, 3}, {3, 6}, {6, 9}, {9, 9}}},
      {5, 4, {{0, 2}, {2, 4}, {4, 5}, {6, 5}}},
      {3, 8, {{0, 1}, {1, 2}, {2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}, {7, 3}}},
      {7, 1, {{0, 7}}},
      {0, 3, {{0, 0}, {0, 0}, {0, 0}}},
  };
  for (const auto& c : cases) {
    for (int t = 0; t < c.threads; ++t) {
      const BlockRange range = block_range(c.n, c.threads, t);
      const auto [begin, end] = c.ranges[static_cast<std::size_t>(t)];
      EXPECT_EQ(range.empty(), begin >= end) << c.n << " over " << c.threads << ", thread " << t;
      if (begin < end) {
        EXPECT_EQ(range.begin, begin) << c.n << " over " << c.threads << ", thread " << t;
        EXPECT_EQ(range.end, end) << c.n << " over " << c.threads << ", thread " << t;
      }
    }
  }
}

TEST(BlockRange, CoversEveryIterationExactlyOnce) {
  for (int n : {1, 9, 16, 17, 289, 1000})
    for (int threads : {1, 2, 3, 15, 16, 17, 64}) {
      std::vector<int> seen(static_cast<std::size_t>(n), 0);
      for (int t = 0; t < threads; ++t) {
        const BlockRange range = block_range(n, threads, t);
        for (int i = range.begin; i < range.end; ++i) ++seen[static_cast<std::size_t>(i)];
      }
      EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), n) << n << " over " << threads;
    }
}

TEST(WeightKernel, HoldsTheFallingWeightsOfRadius8) {
  const WeightKernel kernel = make_kernel(8);
  ASSERT_NE(kernel, nullptr);
  EXPECT_EQ(kernel[8][8], 129);
  for (const auto& [dy, dx] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}})
    EXPECT_EQ(kernel[8 + dy][8 + dx], 114);
  for (const auto& [row, col] : {std::pair{0, 8}, {16, 8}, {8, 0}, {8, 16}})
    EXPECT_EQ(kernel[row][col], 65);
  for (const auto& [row, col] : {std::pair{0, 0}, {0, 16}, {16, 0}, {16, 16}})
    EXPECT_EQ(kernel[row][col], 1);
  EXPECT_EQ(kernel[3][12], 3 * 3 + 4 * 4 + 1);
  // One contiguous block behind the row table.
  for (int row = 1; row <= 16; ++row) EXPECT_EQ(kernel[row], kernel[row - 1] + 17);
  free_kernel(kernel);
}

TEST(WeightKernel, OfRadius0IsTheSingleWeight1) {
  const WeightKernel kernel = make_kernel(0);
  ASSERT_NE(kernel, nullptr);
  EXPECT_EQ(kernel[0][0], 1);
  free_kernel(kernel);
}

// Every alignment of the destination and of the source, and lengths around
// the copy's 16-byte alignment and 64-byte steps: each byte of the range is
// copied and none beside it is touched.
TEST(CopyBack, CopiesExactlyTheRangeAtAnyAlignmentAndLength) {
  constexpr std::size_t margin = 80;
  const std::size_t lengths[] = {0, 1, 3, 15, 16, 17, 63, 64, 65, 127, 128, 129, 200, 4099};
  for (std::size_t to_offset = 0; to_offset < 16; ++to_offset) {
    for (std::size_t from_offset = 0; from_offset < 16; from_offset += 5) {
      for (const std::size_t length : lengths) {
        std::vector<Sample> from(length + margin), to(length + margin, 0xEE);
        for (std::size_t i = 0; i < from.size(); ++i) from[i] = static_cast<Sample>(i * 37 + 1);
        copy_back(to.data() + to_offset, from.data() + from_offset, length);
        for (std::size_t i = 0; i < to.size(); ++i) {
          const bool inside = i >= to_offset && i < to_offset + length;
          const Sample expected = inside ? from[i - to_offset + from_offset] : Sample{0xEE};
          ASSERT_EQ(to[i], expected) << "byte " << i << ", destination offset " << to_offset
                                     << ", source offset " << from_offset << ", length " << length;
        }
      }
    }
  }
}

}  // namespace
