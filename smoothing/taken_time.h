// The time that others took from a call's threads: per thread of the process,
// the time it was ready to run but waited for a processor (the kernel's run
// delay, /proc/self/task/TID/schedstat) and the time the host of a virtual
// machine took its processor away (that processor's steal time, /proc/stat),
// read right before and right after the call, outside it.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

// Allocates pages mapped apart from the heap: a reading made right before a
// call mustn't move the heap's free chunks, where a team of one thread is
// allocated at every region.
template <typename T>
struct MappedAllocator {
  using value_type = T;
  MappedAllocator() = default;
  template <typename U>
  explicit MappedAllocator(const MappedAllocator<U>&) {}
  T* allocate(std::size_t count) {
    void* const memory =
        mmap(nullptr, count * sizeof(T), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) throw std::bad_alloc();
    return static_cast<T*>(memory);
  }
  void deallocate(T* memory, std::size_t count) { munmap(memory, count * sizeof(T)); }
  friend bool operator==(MappedAllocator, MappedAllocator) { return true; }
};

template <typename T>
using MappedVector = std::vector<T, MappedAllocator<T>>;

// One thread's clocks at a reading, since it began. The kernel adds to them as
// the thread gets a processor: a wait that lasts still is not yet in them, one
// that ended is.
struct ThreadClocks {
  int tid = 0;
  int cpu = -1;              // the processor it last ran on
  std::uint64_t waited = 0;  // nanoseconds ready to run, waiting for a processor
  std::uint64_t slices = 0;  // the times it got a processor
  bool running = false;      // on a processor, or ready for one
};

struct TakenReading {
  MappedVector<ThreadClocks> threads;  // by thread id, rising
  MappedVector<double> steal;          // per processor, seconds since boot
  bool read = false;                   // whether the kernel gave the threads' clocks
};

// The process's threads and processors now; `read` false where /proc doesn't
// give them (a kernel without per-thread scheduler statistics).
TakenReading read_taken();

// What one thread lost between two readings.
struct ThreadTaken {
  int cpu = -1;
  double seconds = 0;
};

// Per thread of the second reading (one begun since the first from its start):
// its wait for a processor between them, and the steal time of the processor
// it is on where it ran (got a processor between them, or is running); none
// when either reading failed. A thread that ran on throughout, without a
// switch, waited for nothing.
std::vector<ThreadTaken> taken_between(const TakenReading& before, const TakenReading& after);

// The most that one thread lost: the call waits for its slowest thread at
// every region's end, so no less of its time was taken.
double most_taken(const std::vector<ThreadTaken>& taken);

// The fields read, from the files' text: a schedstat's time waited and times
// run (its second and third fields); a task stat's state (its third field,
// the first past the command's closing parenthesis) and processor (its 39th);
// a /proc/stat line's processor and steal ticks, for a "cpuN" line.
std::optional<ThreadClocks> parse_schedstat(std::string_view text);
struct TaskState {
  bool running = false;
  int cpu = -1;
};
std::optional<TaskState> parse_task_stat(std::string_view stat);
struct StealTicks {
  int cpu = 0;
  std::uint64_t ticks = 0;
};
std::optional<StealTicks> parse_steal(std::string_view line);
