#include "core_cycles.h"

#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <span>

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

double IssueRates::multiply_rate(std::string_view instruction) const {
  if (instruction == "vpmaddwd ymm") return vpmaddwd_ymm;
  if (instruction == "pmaddwd xmm") return pmaddwd_xmm;
  if (instruction == "vpdpbusd zmm") return vpdpbusd_zmm;
  return 0;
}

double IssueRates::load_rate(int bytes) const {
  return bytes == 16 ? loads_16 : bytes == 32 ? loads_32 : bytes == 64 ? loads_64 : 0;
}

namespace {

struct CoreFamily {
  std::string_view vendor;
  int family;
  int first_model;
  int last_model;
  IssueRates rates;
};

// Per processor family, from the vendors' optimisation manuals
// (docs/performance.md names them): multiply-adds and vector loads per cycle.
// 0 where the family lacks the instruction or the manuals give no rate.
constexpr CoreFamily core_families[] = {
    // Zen 2: 16-bit multiply-adds on one pipe; two 256-bit loads.
    {"AuthenticAMD", 0x17, 0x30, 0xFF, {"AMD Zen 2", 1, 1, 0, 2, 2, 0}},
    // Zen 3: two pipes; three loads, two of them up to 256 bits.
    {"AuthenticAMD", 0x19, 0x00, 0x0F, {"AMD Zen 3", 2, 2, 0, 3, 2, 0}},
    {"AuthenticAMD", 0x19, 0x20, 0x5F, {"AMD Zen 3", 2, 2, 0, 3, 2, 0}},
    // Zen 4: 512 bits in two halves, one byte dot product of 512 bits.
    {"AuthenticAMD", 0x19, 0x10, 0x1F, {"AMD Zen 4", 2, 2, 1, 3, 2, 1}},
    {"AuthenticAMD", 0x19, 0x60, 0xAF, {"AMD Zen 4", 2, 2, 1, 3, 2, 1}},
    // Skylake-X, Cascade Lake, Ice Lake server and client: two loads.
    {"GenuineIntel", 6, 0x55, 0x55, {"Intel Skylake-X", 2, 2, 0, 2, 2, 2}},
    {"GenuineIntel", 6, 0x6A, 0x6C, {"Intel Ice Lake", 2, 2, 1, 2, 2, 2}},
    {"GenuineIntel", 6, 0x7D, 0x7E, {"Intel Ice Lake", 2, 2, 1, 2, 2, 2}},
    // Skylake and its client successors: no AVX-512.
    {"GenuineIntel", 6, 0x4E, 0x4E, {"Intel Skylake", 2, 2, 0, 2, 2, 0}},
    {"GenuineIntel", 6, 0x5E, 0x5E, {"Intel Skylake", 2, 2, 0, 2, 2, 0}},
    {"GenuineIntel", 6, 0x8E, 0x8E, {"Intel Skylake", 2, 2, 0, 2, 2, 0}},
    {"GenuineIntel", 6, 0x9E, 0x9E, {"Intel Skylake", 2, 2, 0, 2, 2, 0}},
    // Golden Cove: Sapphire and Emerald Rapids; Alder and Raptor Lake's
    // performance cores. Three loads of up to 256 bits, two of 512.
    {"GenuineIntel", 6, 0x8F, 0x8F, {"Intel Golden Cove", 2, 2, 1, 3, 3, 2}},
    {"GenuineIntel", 6, 0xCF, 0xCF, {"Intel Golden Cove", 2, 2, 1, 3, 3, 2}},
    {"GenuineIntel", 6, 0x97, 0x9A, {"Intel Golden Cove", 2, 2, 0, 3, 3, 0}},
    {"GenuineIntel", 6, 0xB7, 0xB7, {"Intel Golden Cove", 2, 2, 0, 3, 3, 0}},
    {"GenuineIntel", 6, 0xBA, 0xBA, {"Intel Golden Cove", 2, 2, 0, 3, 3, 0}},
    {"GenuineIntel", 6, 0xBF, 0xBF, {"Intel Golden Cove", 2, 2, 0, 3, 3, 0}},
};

struct CoreId {
  char vendor[13] = {};
  int family = 0;
  int model = 0;
};

bool read_core_id(CoreId& id) {
#if defined(__x86_64__)
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(0, &eax, &ebx, &ecx, &edx) == 0) return false;
  std::memcpy(id.vendor, &ebx, 4);
  std::memcpy(id.vendor + 4, &edx, 4);
  std::memcpy(id.vendor + 8, &ecx, 4);
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
  const int base_family = static_cast<int>(eax >> 8 & 0xF);
  const int base_model = static_cast<int>(eax >> 4 & 0xF);
  id.family = base_family == 0xF ? base_family + static_cast<int>(eax >> 20 & 0xFF) : base_family;
  id.model = base_family == 0xF || base_family == 6
                 ? base_model | static_cast<int>(eax >> 16 & 0xF) << 4
                 : base_model;
  return true;
#else
  (void)id;
  return false;
#endif
}

}  // namespace

IssueRates running_core_rates() {
  CoreId id;
  if (!read_core_id(id)) return {};
  for (const CoreFamily& entry : std::span(core_families))
    if (entry.vendor == id.vendor && entry.family == id.family && id.model >= entry.first_model &&
        id.model <= entry.last_model)
      return entry.rates;
  return {};
}

std::string running_core_id() {
  CoreId id;
  if (!read_core_id(id)) return "";
  return std::string(id.vendor) + " " + std::to_string(id.family) + " " + std::to_string(id.model);
}
