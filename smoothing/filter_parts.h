// The parts of a Filtro call's time, measured in the run when asked for:
// FilterParts, from the suite's table of parts (docs/sweep.md defines them). The
// pass loop times the calling thread; the routines that a region's threads
// run (the window routines and the merge) time each thread's share of its
// region. No version does any of it, and a call that isn't asked pays one
// predictable branch per routine called.
#pragma once

#include <omp.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "suite_parts.h"

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#else
#include <chrono>
#endif


// While one lives, the Filtro calls that its thread makes measure their parts
// into `into` (none when it is null): Filtro's arguments are fixed, so the
// measuring is asked for beside them.
class PartsRequest {
 public:
  explicit PartsRequest(FilterParts* into);
  ~PartsRequest();
  PartsRequest(const PartsRequest&) = delete;
  PartsRequest& operator=(const PartsRequest&) = delete;

 private:
  FilterParts* before_;
};

// Where the calls of this thread put their parts; null when none is asked.
FilterParts* requested_parts();

// The counter the parts are timed with, a few nanoseconds a reading where the
// processor has one (the time-stamp counter, the virtual counter); its ticks
// are converted to seconds against the wall clock over each call.
inline std::uint64_t part_ticks() {
#if defined(__x86_64__) || defined(__i386__)
  return __rdtsc();
#elif defined(__aarch64__)
  std::uint64_t ticks;
  asm volatile("mrs %0, cntvct_el0" : "=r"(ticks));
  return ticks;
#else
  return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
#endif
}

// A closed share, kept until the calling thread takes its region's slowest and
// mean share.
struct ShareRecord {
  std::uint64_t share = 0;
  std::uint64_t lock = 0;
};

// The regions whose records a thread keeps, each region's in the slot of its
// number modulo this: the calling thread takes them all at once, at the start
// of its share of a region once the regions not yet taken hold all slots but
// the one this region's threads write, and at the call's end, so that each
// thread's records cross to the calling thread's core a cache line per four
// regions rather than one a region.
inline constexpr int kept_regions = 64;

// One thread's share of the region it is in, written by that thread alone: a
// share opens at the first window routine or merge the thread runs in the
// region and closes at the end of its merge (Versions 1 and 2) or of its
// stretch routine (3 and 4). Every version's thread runs one such routine in
// every region of a call or in none (a block of none of the rows or columns),
// so the shares a thread has closed number the regions.
struct alignas(64) ShareClock {
  bool open = false;
  std::uint64_t begun = 0;        // when the open share began
  std::uint64_t lock = 0;         // the ticks the open share waited for the lock
  std::uint64_t closed = 0;       // the shares it closed
  ShareRecord* region = nullptr;  // its records (ShareRecords), where it closes them
};

// One thread's records, on cache lines of their own.
struct alignas(64) ShareRecords {
  ShareRecord region[kept_regions];
};

// The measured merge's lock. Unlike the runtime's lock of a critical section
// it can be tried: a merge that finds it free waited for nothing, and reads
// no clock for it.
class PartsLock {
 public:
  PartsLock() { omp_init_lock(&lock_); }
  ~PartsLock() { omp_destroy_lock(&lock_); }
  PartsLock(const PartsLock&) = delete;
  PartsLock& operator=(const PartsLock&) = delete;
  bool try_lock() { return omp_test_lock(&lock_) != 0; }
  void lock() { omp_set_lock(&lock_); }
  void unlock() { omp_unset_lock(&lock_); }

 private:
  omp_lock_t lock_;
};

// Unmaps memory of `bytes` bytes.
struct Unmap {
  std::size_t bytes = 0;
  void operator()(void* memory) const;
};

// The measuring of one call. What a region's threads read, what they all
// write and what the calling thread writes lie on cache lines apart.
struct PartsMeter {
  int threads = 0;
  ShareClock* clocks = nullptr;     // per thread
  ShareRecords* records = nullptr;  // per thread
  // Where both lie: mapped apart from the heap. A team of one thread is
  // allocated and freed on the heap at every region, in a time that depends
  // on where the heap's free chunks lie, and the meter mustn't move them.
  std::unique_ptr<void, Unmap> memory;
  alignas(64) std::optional<PartsLock> merge_lock;
  // The calling thread's, between regions and as each region's thread 0.
  alignas(64) int teams[kept_regions] = {};  // the team size of the kept regions
  std::uint64_t call_ticks = 0;              // when the call began
  std::uint64_t started_ticks = 0;           // when its first OpenMP routines had run
  // The same on the clock that the driver times the call by, whose readings
  // within its own keep the parts within the call's time at any resolution
  // (libomp's ticks in microseconds).
  double call_seconds = 0;
  std::uint64_t inside = 0;                  // ticks in the pass bodies
  std::uint64_t stores = 0;                  // ticks of the stores between regions
  std::uint64_t settled = 0;                 // regions whose records were taken
  std::uint64_t slowest = 0;                 // their slowest shares' ticks, summed
  double mean_share = 0;                     // their mean shares' ticks, summed
  double mean_lock = 0;                      // their mean lock waits' ticks, summed
  // The shares and lock waits of the last regions taken, all of one team
  // size, summed over their threads: divided by it once the size changes or
  // the call ends, not once a region.
  int summed_team = 0;
  std::uint64_t summed_shares = 0;
  std::uint64_t summed_locks = 0;
};

// Starts measuring a call, first thing in it, on a meter made for it; false
// when there is no memory for it.
bool start_parts(PartsMeter& meter);

// Ends the measuring of the call, by its calling thread after its last region.
FilterParts finish_parts(PartsMeter& meter);

// Moves `seconds` that others took from the call's threads (taken_time.h) out
// of the parts they lengthened into the taken part, up to those parts' sum, so
// that the parts still add up to the call's time.
void take_out(FilterParts& parts, double seconds);

// Opens the calling thread's share of the region it is in, unless it is open;
// returns its clock, or null for a thread beyond the meter's.
ShareClock* open_share(PartsMeter& meter);

// Closes the calling thread's open share.
inline void close_share(ShareClock& clock) {
  clock.region[clock.closed % kept_regions] = {part_ticks() - clock.begun, clock.lock};
  clock.lock = 0;
  clock.open = false;
  ++clock.closed;
}

// The calling thread's share of its region, open while this lives: none when
// the call isn't measured.
class MeasuredShare {
 public:
  explicit MeasuredShare(PartsMeter* meter)
      : clock_(meter != nullptr ? open_share(*meter) : nullptr) {}
  ~MeasuredShare() {
    if (clock_ != nullptr) close_share(*clock_);
  }
  MeasuredShare(const MeasuredShare&) = delete;
  MeasuredShare& operator=(const MeasuredShare&) = delete;
  ShareClock* clock() const { return clock_; }

 private:
  ShareClock* clock_;
};
