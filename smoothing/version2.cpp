// Version 2: one parallel region per output pixel; its threads divide the
// window's rows and merge their partial sums under one lock.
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
      SharedSums pixel;
#pragma omp parallel default(none) shared(frame, pixel) firstprivate(y, x, window_rows)
      {
        const BlockRange mine =
            block_range(window_rows.count(), omp_get_num_threads(), omp_get_thread_num());
        WindowSums part;
        if (!mine.empty()) {
          const int first = window_rows.first + mine.begin;
          const int last = window_rows.first + mine.end;
          add_pixel_taps(frame, y, x, Taps{first - y, last - y, -frame.radius, frame.radius + 1},
                         part);
        }
        merge_sums(frame, pixel.sums, part);  // under the lock
      }
      store_average(frame, y, x, pixel.sums);
    }
  }
}

}  // namespace

int Filtro(int passes, int radius, RowTable src, RowTable dst, int rows, int cols) {
  return run_passes(passes, radius, src, dst, rows, cols, compute_pass, shared_loop_span);
}
