#include "merge.h"

#include "filter_parts.h"

namespace {

// Out of line, so that the unmeasured merge saves no registers for it. Its
// lock is the meter's, which can be tried: a merge that takes it at once
// waited for nothing and reads no clock for it; one that doesn't waits from
// its failed try to the lock's hand-over.
[[gnu::noinline]] void measured_merge(PartsMeter& meter, WindowSums& total,
                                      const WindowSums& part) {
  const MeasuredShare share(&meter);
  PartsLock& lock = *meter.merge_lock;
  if (!lock.try_lock()) {
    const std::uint64_t waiting = part_ticks();
    lock.lock();
    if (share.clock() != nullptr) share.clock()->lock += part_ticks() - waiting;
  }
  add_sums(total, part);
  lock.unlock();
}

}  // namespace

void merge_sums(const PassFrame& frame, WindowSums& total, const WindowSums& part) {
  if (frame.parts != nullptr) return measured_merge(*frame.parts, total, part);
#pragma omp critical
  add_sums(total, part);
}
