// Version 2 with a planted fault: its threads merge their partial sums into
// the pixel's shared sums without the lock. Built only for the race check,
// which must report this program; a check that stays silent here proves
// nothing about the real versions.
#include <omp.h>

#include "block_range.h"
#include "filtro.h"
#include "merge.h"
#include "passes.h"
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
        if (!mine.empty())
          add_pixel_taps(frame, y, x,
                         Taps{window_rows.first + mine.begin - y, window_rows.first + mine.end - y,
                              -frame.radius, frame.radius + 1},
                         part);
        add_sums(pixel.sums, part);  // the race: no critical section
      }
      store_average(frame, y, x, pixel.sums);
    }
  }
}

}  // namespace

int Filtro(int passes, int radius, RowTable src, RowTable dst, int rows, int cols) {
  return run_passes(passes, radius, src, dst, rows, cols, compute_pass);
}
