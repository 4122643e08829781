#include "merge.h"

#include "filter_parts.h"

void merge_sums(const PassFrame& frame, WindowSums& total, const WindowSums& part) {
  const MeasuredShare share(frame.parts);
  ShareClock* const clock = share.clock();
  if (clock != nullptr) clock->waiting = part_ticks();
#pragma omp critical
  {
    if (clock != nullptr) clock->lock += part_ticks() - clock->waiting;
    add_sums(total, part);
  }
}
