// The benchmarks' yardstick, the filter written the obvious way, must compute
// the filter at every placement of its parallel loop.
#include "plain_filter.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <iterator>
#include <vector>

#include "picture.h"
#include "reference_filter.h"

namespace {

TEST(PlainFilter, MatchesTheSerialLoopNestAtEveryPlacement) {
  std::vector<PlainTwin> filters{{"no parallel loop", "", plain_loop_nest}};
  filters.insert(filters.end(), std::begin(plain_twins), std::end(plain_twins));
  const Picture input = random_picture(13, 21, 17);
  const Picture expected = reference_smooth(input, 3, 8);
  for (const int threads : {1, 3}) {
    omp_set_num_threads(threads);
    for (const auto& [span, axis, filter] : filters) {
      RasterHandle src(to_raster(input));
      RasterHandle dst(make_raster(input.rows, input.cols));
      ASSERT_EQ(filter(3, 8, src.table, dst.table, input.rows, input.cols), 0) << span << " " << axis;
      EXPECT_EQ(from_raster(dst.table, input.rows, input.cols), expected)
          << span << " " << axis << ", " << threads << " threads";
    }
  }
}

}  // namespace
