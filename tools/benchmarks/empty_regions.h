// The parallel regions of the versions with nothing to compute, to time what
// a region costs by itself: the fork, the join and, in Versions 1 and 2, the
// merge of every thread's partial sums under the lock.
#pragma once

#include <omp.h>

#include "block_range.h"
#include "merge.h"

// A region of Versions 1 and 2 in which no thread gets window cells: each
// merges its empty partial sums into the pixel's shared sums under the lock.
inline void enter_merging_region(SharedSums& pixel) {
#pragma omp parallel default(none) shared(pixel)
  {
    const WindowSums part;
    merge_sums(pixel.sums, part);  // under the lock
  }
}

// A region of Versions 3 and 4 in which no thread gets work: each takes its
// share of an empty loop, as theirs do. The empty statement the compiler must
// keep stands for the share, so that the region itself stays.
inline void enter_plain_region() {
#pragma omp parallel default(none)
  {
    const BlockRange mine = block_range(0, omp_get_num_threads(), omp_get_thread_num());
    if (mine.empty()) asm volatile("");
  }
}
