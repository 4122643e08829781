#include "merge.h"

#include "filter_parts.h"

namespace {

// Out of line, so that the unmeasured merge saves no registers for it.
[[gnu::noinline]] void measured_merge(PartsMeter& meter, WindowSums& total, const WindowSums& part) {
  const MeasuredShare share(&meter);
  ShareClock* const clock = share.clock();
  if (clock != nullptr) clock->waiting = part_ticks();
#pragma omp critical
  {
    if (clock != nullptr) clock->lock += part_ticks() - clock->waiting;
    add_sums(total, part);
  }
}

}  // namespace

void merge_sums(const PassFrame& frame, WindowSums& total, const WindowSums& part) {
  if (frame.parts != nullptr) return measured_merge(*frame.parts, total, part);
#pragma omp critical
  add_sums(total, part);
}
