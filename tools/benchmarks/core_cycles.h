// The running core's own cycles, and what its family issues per cycle: for
// the window benchmark's cycles per pixel and pass and the paths' bounds.
#pragma once

#include <string>
#include <string_view>

// Counts the cycles that the calling thread's core spends in user space
// between start() and stop(): by the kernel's hardware cycle counter where it
// exposes one (a virtual machine's often doesn't), otherwise by the thread's
// processor time times the core's clock, which a chain of dependent integer
// additions, one cycle each, measures right before and after. Not the
// time-stamp counter, which runs at a constant rate whatever the core's clock.
class CoreCycles {
 public:
  CoreCycles();
  CoreCycles(const CoreCycles&) = delete;
  CoreCycles& operator=(const CoreCycles&) = delete;
  ~CoreCycles();

  void start();
  double stop();  // the cycles since start()

  // "perf_event" or "add chain"; empty where neither counts.
  std::string_view source() const;
  // The clock that the additions last measured, in cycles per second; 0 with
  // the hardware counter.
  double clock() const { return clock_; }

 private:
  int counter_ = -1;  // the perf_event descriptor, or -1
  double clock_ = 0;
  double started_clock_ = 0;
  double started_time_ = 0;
};

// How many of each kind of instruction that the paths' bounds weigh a core
// issues per cycle; 0 where its family's rate is not known here.
struct IssueRates {
  std::string_view family;  // "AMD Zen 3", ...; empty when unknown
  double vpmaddwd_ymm;      // 256-bit 16-bit multiply-adds
  double pmaddwd_xmm;       // 128-bit 16-bit multiply-adds
  double vpdpbusd_zmm;      // 512-bit byte dot products
  double loads_16;          // 16-byte vector loads
  double loads_32;          // 32-byte vector loads
  double loads_64;          // 64-byte vector loads
  double multiply_rate(std::string_view instruction) const;
  double load_rate(int bytes) const;
};

// The running core's family's rates, from its vendor, family and model
// (cpuid); none on processors without cpuid or not in the table.
IssueRates running_core_rates();

// "vendor family model" of the running core as cpuid reports them, e.g.
// "AuthenticAMD 25 1"; empty without cpuid.
std::string running_core_id();
