// Built once per version of the filter: every version must give the serial
// loop nest's picture, byte for byte, for any number of threads.
#include <omp.h>

#include <gtest/gtest.h>

#include "filter_parts.h"
#include "filtro.h"
#include "picture.h"
#include "reference_filter.h"
#include "threads.h"

namespace {

struct FilterRun {
  int status;
  Picture src_after;
  Picture dst_after;
};

// Runs Filtro on a copy of `input`, the destination starting as `dst_before`.
FilterRun run_filter(const Picture& input, const Picture& dst_before, int passes, int radius) {
  RasterHandle src(to_raster(input));
  RasterHandle dst(to_raster(dst_before));
  const int status = Filtro(passes, radius, src.table, dst.table, input.rows, input.cols);
  return {status, from_raster(src.table, input.rows, input.cols),
          from_raster(dst.table, input.rows, input.cols)};
}

class FiltroThreads : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { omp_set_num_threads(GetParam()); }
};

// Shapes that reach every clipping case of a radius-8 window: one pixel, one
// row, one column, no larger than the radius plus one, larger than the window.
// Kept small: Version 1 enters about 17 regions per pixel and pass, which are
// slow once there are more threads than cores.
constexpr std::pair<int, int> shapes[] = {{1, 1}, {1, 40}, {40, 1}, {9, 9}, {5, 7},
                                          {2, 30}, {30, 3}, {20, 23}};

TEST_P(FiltroThreads, MatchesTheSerialLoopNest) {
  for (const auto& [rows, cols] : shapes) {
    const Picture input = random_picture(rows, cols, static_cast<unsigned>(rows * 100 + cols));
    Picture expected_src;
    const Picture expected = reference_smooth(input, 5, 8, &expected_src);
    const FilterRun run = run_filter(input, random_picture(rows, cols, 1), 5, 8);
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.dst_after, expected) << rows << " x " << cols;
    EXPECT_EQ(run.src_after, expected_src) << rows << " x " << cols;
  }
}

TEST_P(FiltroThreads, MatchesTheSerialLoopNestForOtherRadii) {
  const Picture input = random_picture(19, 26, 7);
  for (int radius : {0, 1, 3, 12}) {
    const FilterRun run = run_filter(input, input, 2, radius);
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.dst_after, reference_smooth(input, 2, radius)) << "radius " << radius;
  }
}

TEST_P(FiltroThreads, KeepsAUniformPictureAndCopiesAtRadius0) {
  const Picture uniform{12, 10, std::vector<Sample>(360, 173)};
  EXPECT_EQ(run_filter(uniform, random_picture(12, 10, 3), 5, 8).dst_after, uniform);
  const Picture input = random_picture(12, 10, 4);
  EXPECT_EQ(run_filter(input, random_picture(12, 10, 5), 3, 0).dst_after, input);
}

TEST_P(FiltroThreads, OnePassLeavesTheSourceAlone) {
  const Picture input = random_picture(25, 18, 9);
  const FilterRun run = run_filter(input, input, 1, 8);
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.src_after, input);
  EXPECT_EQ(run.dst_after, reference_smooth(input, 1, 8));
}

// Measured, the call writes the same bytes, and its parts, none negative, add
// up to its time as the caller sees it.
TEST_P(FiltroThreads, MeasuringItsPartsChangesNothingElse) {
  const Picture input = random_picture(20, 23, 15);
  FilterParts parts;
  double seconds = 0;
  FilterRun run;
  {
    const PartsRequest measuring(&parts);
    const double t0 = omp_get_wtime();
    run = run_filter(input, input, 5, 8);
    seconds = omp_get_wtime() - t0;
  }
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.dst_after, reference_smooth(input, 5, 8));
  double sum = 0;
  for (const SuitePart& part : suite_parts) {
    EXPECT_GE(parts.*part.seconds, 0.0) << part.name;
    sum += parts.*part.seconds;
  }
  EXPECT_LE(sum, seconds);
  // The rest is the copying of the pictures around the call.
  EXPECT_GT(sum, 0.0);
}

INSTANTIATE_TEST_SUITE_P(Threads, FiltroThreads, ::testing::Values(1, 2, 3));
INSTANTIATE_TEST_SUITE_P(MoreThreadsThanCores, FiltroThreads,
                         ::testing::Values(more_threads_than_cores()));

TEST(Filtro, ZeroPassesTouchNothing) {
  const Picture input = random_picture(6, 6, 11);
  const Picture dst = random_picture(6, 6, 12);
  const FilterRun run = run_filter(input, dst, 0, 8);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.src_after, input);
  EXPECT_EQ(run.dst_after, dst);
}

TEST(Filtro, RefusesARadiusWhoseSumsCouldOverflow) {
  const Picture input = random_picture(6, 6, 13);
  const Picture dst = random_picture(6, 6, 14);
  for (int radius : {-1, 43, 1000}) {
    const FilterRun run = run_filter(input, dst, 5, radius);
    EXPECT_EQ(run.status, -3) << "radius " << radius;
    EXPECT_EQ(run.src_after, input);
    EXPECT_EQ(run.dst_after, dst);
  }
  EXPECT_EQ(run_filter(input, dst, 1, 42).dst_after, reference_smooth(input, 1, 42));
}

TEST(Filtro, AcceptsAnEmptyPicture) {
  for (const auto& [rows, cols] : {std::pair{0, 0}, {0, 5}, {5, 0}}) {
    RasterHandle src(make_raster(rows, cols));
    RasterHandle dst(make_raster(rows, cols));
    EXPECT_EQ(Filtro(5, 8, src.table, dst.table, rows, cols), 0) << rows << " x " << cols;
  }
}

}  // namespace
