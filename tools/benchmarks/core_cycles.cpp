#include "core_cycles.h"

#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string_view>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

namespace {

// The calling thread's processor time, in seconds: time its thread waits for
// a core does not count, on either side of the division.
double thread_seconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// The core's clock, in cycles per second: 100 dependent additions per round,
// each waiting for the one before and taking one cycle on every core this
// suite runs on, while the loop's own counter runs beside them; some 3 ms. 0
// where the suite has no such chain for the processor.
double chain_clock() {
  constexpr long rounds = 100'000;
  constexpr double additions = 100.0 * rounds;
  std::uint64_t value = 0;
  const double start = thread_seconds();
  for (long round = 0; round < rounds; ++round) {
#if defined(__x86_64__)
    asm volatile(".rept 100\n\tadd $1, %0\n\t.endr" : "+r"(value));
#elif defined(__aarch64__)
    asm volatile(".rept 100\n\tadd %0, %0, #1\n\t.endr" : "+r"(value));
#else
    return 0;
#endif
  }
  const double seconds = thread_seconds() - start;
  return seconds > 0 ? additions / seconds : 0;
}

int open_cycle_counter() {
  perf_event_attr attr{};
  attr.size = sizeof attr;
  attr.type = PERF_TYPE_HARDWARE;
  attr.config = PERF_COUNT_HW_CPU_CYCLES;
  attr.disabled = 1;
  attr.exclude_kernel = 1;
  attr.exclude_hv = 1;
  return static_cast<int>(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
}

}  // namespace

CoreCycles::CoreCycles() : counter_(open_cycle_counter()) {}

CoreCycles::~CoreCycles() {
  if (counter_ >= 0) close(counter_);
}

void CoreCycles::start() {
  if (counter_ >= 0) {
    ioctl(counter_, PERF_EVENT_IOC_RESET, 0);
    ioctl(counter_, PERF_EVENT_IOC_ENABLE, 0);
    return;
  }
  started_clock_ = chain_clock();
  started_time_ = thread_seconds();
}

double CoreCycles::stop() {
  if (counter_ >= 0) {
    ioctl(counter_, PERF_EVENT_IOC_DISABLE, 0);
    std::uint64_t cycles = 0;
    if (read(counter_, &cycles, sizeof cycles) != sizeof cycles) return 0;
    return static_cast<double>(cycles);
  }
  const double seconds = thread_seconds() - started_time_;
  clock_ = (started_clock_ + chain_clock()) / 2;
  return seconds * clock_;
}

std::string_view CoreCycles::source() const {
  if (counter_ >= 0) return "perf_event";
  return clock_ > 0 || started_clock_ > 0 ? "add chain" : "";
}

namespace {

#if defined(__aarch64__)
// The value of the first line of /proc/cpuinfo that starts with `key`; empty
// where there is none.
std::string cpuinfo_value(std::string_view key) {
  std::ifstream cpuinfo("/proc/cpuinfo");
  for (std::string line; std::getline(cpuinfo, line);)
    if (line.starts_with(key))
      if (const auto colon = line.find(':'); colon != std::string::npos)
        return line.substr(std::min(line.size(), colon + 2));
  return "";
}
#endif

}  // namespace

std::string running_core_id() {
#if defined(__x86_64__)
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(0, &eax, &ebx, &ecx, &edx) == 0) return "";
  char vendor[13] = {};
  std::memcpy(vendor, &ebx, 4);
  std::memcpy(vendor + 4, &edx, 4);
  std::memcpy(vendor + 8, &ecx, 4);
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return "";
  const int base_family = static_cast<int>(eax >> 8 & 0xF);
  const int base_model = static_cast<int>(eax >> 4 & 0xF);
  const int family =
      base_family == 0xF ? base_family + static_cast<int>(eax >> 20 & 0xFF) : base_family;
  const int model = base_family == 0xF || base_family == 6
                        ? base_model | static_cast<int>(eax >> 16 & 0xF) << 4
                        : base_model;
  return std::string(vendor) + " " + std::to_string(family) + " " + std::to_string(model);
#elif defined(__aarch64__)
  const std::string implementer = cpuinfo_value("CPU implementer");
  if (implementer.empty()) return "";
  return "implementer " + implementer + " part " + cpuinfo_value("CPU part");
#else
  return "";
#endif
}

bool running_emulated() {
#if defined(__aarch64__)
  // An Arm kernel names every core's implementer; qemu-user passes on the
  // x86-64 host's /proc/cpuinfo, which names none.
  return running_core_id().empty();
#else
  return false;
#endif
}
