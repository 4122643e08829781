// Version 3: one parallel region per output row; its threads divide the row's
// output columns.
#include <omp.h>

#include "block_range.h"
#include "filtro.h"
#include "passes.h"
#include "shared_loop.h"
#include "window.h"

namespace {

void compute_pass(const PassFrame& frame) {
  for (int y = 0; y < frame.rows; ++y) {
#pragma omp parallel default(none) shared(frame) firstprivate(y)
    {
      const BlockRange mine = block_range(frame.cols, omp_get_num_threads(), omp_get_thread_num());
      if (!mine.empty()) smooth_rows(frame, y, y + 1, mine.begin, mine.end);
    }
  }
}

}  // namespace

int Filtro(int passes, int radius, RowTable src, RowTable dst, int rows, int cols) {
  return run_passes(passes, radius, src, dst, rows, cols, compute_pass, shared_loop_span);
}
