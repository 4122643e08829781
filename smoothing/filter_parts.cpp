#include "filter_parts.h"

#include <omp.h>
#include <sys/mman.h>

#include <algorithm>

namespace {

thread_local FilterParts* asked_parts = nullptr;

// Adds the shares and lock waits of regions of the meter's summed team size,
// summed over their threads, to the means.
void add_to_means(PartsMeter& meter, std::uint64_t shares, std::uint64_t locks) {
  if (meter.summed_team == 0) return;
  meter.mean_share += static_cast<double>(shares) / meter.summed_team;
  meter.mean_lock += static_cast<double>(locks) / meter.summed_team;
}

// Takes the slowest and the mean share of the kept regions before region
// `end`, whose threads have all closed their shares: the regions' ends order
// their records before this read, and this read before the region that
// writes over them. The sums stay in locals: in the meter they could, for all
// the compiler knows, be the records read, and be stored at every record.
void settle_regions(PartsMeter& meter, std::uint64_t end) {
  const ShareRecords* const records = meter.records;
  std::uint64_t slowest_sum = meter.slowest;
  std::uint64_t shares = meter.summed_shares;
  std::uint64_t locks = meter.summed_locks;
  for (std::uint64_t region = meter.settled; region < end; ++region) {
    const std::size_t slot = region % kept_regions;
    const int team = std::min(meter.teams[slot], meter.threads);
    if (team != meter.summed_team) {
      add_to_means(meter, shares, locks);
      shares = locks = 0;
      meter.summed_team = team;
    }
    // Every region has its thread 0: a team of one enters no loop.
    std::uint64_t slowest = records[0].region[slot].share;
    shares += slowest;
    locks += records[0].region[slot].lock;
    for (int thread = 1; thread < team; ++thread) {
      const ShareRecord& record = records[thread].region[slot];
      slowest = std::max(slowest, record.share);
      shares += record.share;
      locks += record.lock;
    }
    slowest_sum += slowest;
  }
  meter.settled = std::max(meter.settled, end);
  meter.slowest = slowest_sum;
  meter.summed_shares = shares;
  meter.summed_locks = locks;
}

}  // namespace

void Unmap::operator()(void* memory) const { munmap(memory, bytes); }

PartsRequest::PartsRequest(FilterParts* into) : before_(asked_parts) {
  asked_parts = into;
  // A process's first reading of the clock binds and loads its code, tens of
  // microseconds or more that are no part of any call.
  if (into != nullptr) omp_get_wtime();
}

PartsRequest::~PartsRequest() { asked_parts = before_; }

FilterParts* requested_parts() { return asked_parts; }

bool start_parts(PartsMeter& meter) {
  // Read first: a call's first OpenMP routine may start the runtime (libomp
  // does so in the lock's making, about a millisecond), time that the call
  // itself takes, once a process: the start-up part.
  meter.call_seconds = omp_get_wtime();
  meter.call_ticks = part_ticks();
  meter.merge_lock.emplace();
  // As the pass loop sizes the kept rings: no region's team is larger.
  const int threads = omp_get_max_threads();
  meter.started_ticks = part_ticks();
  meter.threads = threads;
  const std::size_t bytes =
      static_cast<std::size_t>(threads) * (sizeof(ShareClock) + sizeof(ShareRecords));
  void* const memory =
      mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return false;
  meter.memory = {memory, Unmap{bytes}};
  meter.clocks = static_cast<ShareClock*>(memory);
  std::uninitialized_default_construct_n(meter.clocks, threads);
  meter.records = reinterpret_cast<ShareRecords*>(meter.clocks + threads);
  std::uninitialized_default_construct_n(meter.records, threads);
  for (int thread = 0; thread < threads; ++thread)
    meter.clocks[thread].region = meter.records[thread].region;
  return true;
}

FilterParts finish_parts(PartsMeter& meter) {
  settle_regions(meter, meter.clocks[0].closed);
  add_to_means(meter, meter.summed_shares, meter.summed_locks);
  // Released within the call, as everything it made.
  meter.clocks = nullptr;
  meter.records = nullptr;
  meter.memory.reset();
  meter.merge_lock.reset();
  const std::uint64_t ticks = part_ticks() - meter.call_ticks;
  const double seconds = omp_get_wtime() - meter.call_seconds;
  const double per_tick = ticks > 0 ? seconds / static_cast<double>(ticks) : 0.0;
  FilterParts parts;
  parts.lock = meter.mean_lock * per_tick;
  parts.work = (meter.mean_share - meter.mean_lock) * per_tick;
  parts.imbalance = (static_cast<double>(meter.slowest) - meter.mean_share) * per_tick;
  // The pass bodies' time that no share and no store took: the forks, the
  // joins and the wake-ups, and the loops that enter the regions.
  parts.regions = (static_cast<double>(meter.inside) - static_cast<double>(meter.stores) -
                   static_cast<double>(meter.slowest)) *
                  per_tick;
  parts.startup = static_cast<double>(meter.started_ticks - meter.call_ticks) * per_tick;
  parts.serial = seconds - parts.startup - parts.regions - parts.lock - parts.imbalance - parts.work;
  return parts;
}

void take_out(FilterParts& parts, double seconds) {
  // Where in the call its threads waited is not known (a share, a wake-up for
  // a region, the calling thread between regions or as the runtime starts):
  // the parts it lengthened shrink in proportion.
  double FilterParts::*const lengthened[] = {&FilterParts::startup, &FilterParts::serial, &FilterParts::regions,
                                             &FilterParts::lock, &FilterParts::imbalance, &FilterParts::work};
  double sum = 0;
  for (double FilterParts::*part : lengthened) sum += parts.*part;
  const double taken = std::clamp(seconds, 0.0, sum);
  if (taken <= 0) return;
  for (double FilterParts::*part : lengthened) parts.*part -= parts.*part * (taken / sum);
  parts.taken += taken;
}

ShareClock* open_share(PartsMeter& meter) {
  const int thread = omp_get_thread_num();
  if (thread >= meter.threads) return nullptr;
  ShareClock& clock = meter.clocks[thread];
  if (!clock.open) {
    if (thread == 0) {
      // The regions before this one have ended: their records are whole.
      // Taken before the next region's threads write over the oldest.
      if (clock.closed - meter.settled >= kept_regions - 1) settle_regions(meter, clock.closed);
      meter.teams[clock.closed % kept_regions] = omp_get_num_threads();
    }
    clock.open = true;
    clock.begun = part_ticks();
  }
  return &clock;
}
