// Version 4: one parallel region per pass; its threads divide the output rows.
#include <omp.h>

#include "block_range.h"
#include "filtro.h"
#include "passes.h"
#include "shared_loop.h"
#include "window.h"

namespace {

void compute_pass(const PassFrame& frame) {
#pragma omp parallel default(none) shared(frame)
  {
    const BlockRange mine = block_range(frame.rows, omp_get_num_threads(), omp_get_thread_num());
    if (!mine.empty()) smooth_rows(frame, mine.begin, mine.end, 0, frame.cols);
  }
}

}  // namespace

int Filtro(int passes, int radius, RowTable src, RowTable dst, int rows, int cols) {
  return run_passes(passes, radius, src, dst, rows, cols, compute_pass, shared_loop_span);
}
