// The benchmarks' yardstick, the filter written the obvious way, must compute
// the filter at every placement of its parallel loop.
#include "plain_filter.h"

#include <gtest/gtest.h>
#include <omp.h>

#include "picture.h"
#include "reference_filter.h"

namespace {

TEST(PlainFilter, MatchesTheSerialLoopNestAtEveryPlacement) {
  const struct {
    const char* name;
    int (*filter)(int, int, RowTable, RowTable, int, int);
  } filters[] = {{"plain_loop_nest", plain_loop_nest},
                 {"plain_window_columns", plain_window_columns},
                 {"plain_window_rows", plain_window_rows},
                 {"plain_output_columns", plain_output_columns},
                 {"plain_output_rows", plain_output_rows}};
  const Picture input = random_picture(13, 21, 17);
  const Picture expected = reference_smooth(input, 3, 8);
  for (const int threads : {1, 3}) {
    omp_set_num_threads(threads);
    for (const auto& [name, filter] : filters) {
      RasterHandle src(to_raster(input));
      RasterHandle dst(make_raster(input.rows, input.cols));
      ASSERT_EQ(filter(3, 8, src.table, dst.table, input.rows, input.cols), 0) << name;
      EXPECT_EQ(from_raster(dst.table, input.rows, input.cols), expected)
          << name << ", " << threads << " threads";
    }
  }
}

}  // namespace
