// The smoothing filter written the obvious way, the yardstick of the
// benchmarks: for each output pixel, loops over its window that look up each
// cell's weight. The parallel loop, if any, sits where a version puts it and
// is divided as the versions divide theirs (consecutive blocks of n / T
// iterations rounded up), the threads' partial sums merged under the
// runtime's lock, so that a version and its plain twin differ only in how
// they add up the cells. Arguments and result as Filtro's.
#pragma once

#include "raster.h"

// No parallel loop.
int plain_loop_nest(int passes, int radius, RowTable src, RowTable dst, int rows, int cols);

// The parallel loop at the place of Versions 1 to 4: the columns of one
// window row, the rows of one pixel's window, the output columns of one row,
// the output rows.
int plain_window_columns(int passes, int radius, RowTable src, RowTable dst, int rows, int cols);
int plain_window_rows(int passes, int radius, RowTable src, RowTable dst, int rows, int cols);
int plain_output_columns(int passes, int radius, RowTable src, RowTable dst, int rows, int cols);
int plain_output_rows(int passes, int radius, RowTable src, RowTable dst, int rows, int cols);
