// The smoothing filter written the obvious way, the yardstick of the
// benchmarks: for each output pixel, loops over its window that look up each
// cell's weight. The parallel loop, if any, sits where a version puts it and
// is divided as the versions divide theirs (consecutive blocks of n / T
// iterations rounded up), the threads' partial sums merged under the
// runtime's lock, so that a version and its plain twin differ only in how
// they add up the cells. Arguments and result as Filtro's.
#pragma once

#include <string_view>

#include "raster.h"

using PlainFilter = int (*)(int passes, int radius, RowTable src, RowTable dst, int rows, int cols);

// No parallel loop.
int plain_loop_nest(int passes, int radius, RowTable src, RowTable dst, int rows, int cols);

// The parallel loop at the place of Versions 1 to 4: the columns of one
// window row, the rows of one pixel's window, the output columns of one row,
// the output rows.
int plain_window_columns(int passes, int radius, RowTable src, RowTable dst, int rows, int cols);
int plain_window_rows(int passes, int radius, RowTable src, RowTable dst, int rows, int cols);
int plain_output_columns(int passes, int radius, RowTable src, RowTable dst, int rows, int cols);
int plain_output_rows(int passes, int radius, RowTable src, RowTable dst, int rows, int cols);

// The twins by what their parallel loop runs along, as the suite's table of
// shared loops gives it: the taps of one window or the whole picture (span
// window or output), along its rows or its columns (axis). A version whose
// loop has none here is benchmarked without a twin.
struct PlainTwin {
  std::string_view span;
  std::string_view axis;
  PlainFilter filter;
};
inline constexpr PlainTwin plain_twins[] = {{"window", "columns", plain_window_columns},
                                            {"window", "rows", plain_window_rows},
                                            {"output", "columns", plain_output_columns},
                                            {"output", "rows", plain_output_rows}};

// The twin of a version whose loop runs along span and axis; an empty one (no
// span, no filter) when there is none.
constexpr PlainTwin plain_twin_of(std::string_view span, std::string_view axis) {
  for (const PlainTwin& twin : plain_twins)
    if (twin.span == span && twin.axis == axis) return twin;
  return {};
}
