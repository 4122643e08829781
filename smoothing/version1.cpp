// Version 1: one parallel region per window row of each output pixel; its
// threads divide the window row's columns and merge their partial sums under
// one lock.
#include <omp.h>

#include "block_range.h"
#include "filtro.h"
#include "merge.h"
#include "passes.h"
#include "shared_loop.h"
#include "window.h"

namespace {

void compute_pass(const PassFrame& frame) {
  for (int y = 0; y < frame.rows; ++y) {
    const WindowExtent window_rows = window_extent(y, frame.radius, frame.rows);
    for (int x = 0; x < frame.cols; ++x) {
      const WindowExtent window_cols = window_extent(x, frame.radius, frame.cols);
      SharedSums pixel;
      for (int k = window_rows.first; k < window_rows.last; ++k) {
#pragma omp parallel default(none) shared(frame, pixel) firstprivate(y, x, k, window_cols)
        {
          const BlockRange mine =
              block_range(window_cols.count(), omp_get_num_threads(), omp_get_thread_num());
          WindowSums part;
          if (!mine.empty()) {
            const int first = window_cols.first + mine.begin;
            const int last = window_cols.first + mine.end;
            add_pixel_taps(frame, y, x, Taps{k - y, k - y + 1, first - x, last - x}, part);
          }
          merge_sums(frame, pixel.sums, part);  // under the lock
        }
      }
      store_average(frame, y, x, pixel.sums);
    }
  }
}

}  // namespace

int Filtro(int passes, int radius, RowTable src, RowTable dst, int rows, int cols) {
  return run_passes(passes, radius, src, dst, rows, cols, compute_pass, shared_loop_span);
}
