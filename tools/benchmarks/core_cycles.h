// The running core's own cycles, for the window benchmark's cycles per
// pixel and pass and the rates that the paths' bounds take.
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

// "vendor family model" of the running core as cpuid reports them, e.g.
// "AuthenticAMD 25 1", or on Arm "implementer 0x41 part 0xd0c" as the kernel
// reports them; empty where neither is known.
std::string running_core_id();

// Whether the program runs under an emulator that translates another
// processor's instructions (qemu-user running an Arm build on x86-64, whose
// kernel reports no Arm core): there cycles and rates mean nothing.
bool running_emulated();
