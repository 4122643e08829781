// The merge of Versions 1 and 2: every thread of a region adds its partial
// sums into the pixel's shared sums under the runtime's one global lock (a
// lock of the call's own while the call measures its parts).
#pragma once

#include "window.h"

// The shared sums, alone on a cache line: each merge moves the line to its
// thread's core, and it should move nothing that the other threads are
// reading.
struct alignas(64) SharedSums {
  WindowSums sums;
};

// Adds `part` into `total`: weight, red, green, blue.
inline void add_sums(WindowSums& total, const WindowSums& part) {
  total.weight += part.weight;
  for (int s = 0; s < samples_per_pixel; ++s) total.channel[s] += part.channel[s];
}

// add_sums under the lock, as the last step of the calling thread's share of
// its region; the wait for the lock is the frame's measured lock part. Defined
// in a source of its own, so that a program built to show what the lock
// prevents can link a definition without it.
void merge_sums(const PassFrame& frame, WindowSums& total, const WindowSums& part);
