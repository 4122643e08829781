// The parallel regions of the versions with nothing to compute, to time what
// a region costs by itself: the fork, the join and, in Versions 1 and 2, the
// merge of every thread's partial sums under the lock.
#pragma once

#include <omp.h>

#include <string_view>

#include "block_range.h"
#include "merge.h"

// A region of the merge kind (Versions 1 and 2) in which no thread gets window cells: each
// merges its empty partial sums into the pixel's shared sums under the lock.
inline void enter_merging_region(SharedSums& pixel) {
  const PassFrame frame{};  // of no picture, as the merge takes it
#pragma omp parallel default(none) shared(frame, pixel)
  {
    const WindowSums part;
    merge_sums(frame, pixel.sums, part);  // under the lock
  }
}

// A region of the plain kind (Versions 3 and 4) in which no thread gets work: each takes its
// share of an empty loop, as theirs do. The empty statement the compiler must
// keep stands for the share, so that the region itself stays.
inline void enter_plain_region() {
#pragma omp parallel default(none)
  {
    const BlockRange mine = block_range(0, omp_get_num_threads(), omp_get_thread_num());
    if (mine.empty()) asm volatile("");
  }
}

// The empty region of each kind of region, as the build's list of programs names
// them (cmake/suite.cmake): region-cost times the one it is asked for.
struct RegionKind {
  std::string_view kind;
  void (*enter)();
};
inline constexpr RegionKind region_kinds[] = {
    {"merge",
     [] {
       SharedSums pixel;
       enter_merging_region(pixel);
     }},
    {"plain", enter_plain_region},
};
