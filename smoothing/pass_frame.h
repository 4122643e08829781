// What one pass reads and writes: the frame that the pass loop (passes.h)
// hands a version's pass body, and that the window routines (window.h) take.
#pragma once

#include <atomic>
#include <cstdint>

#include "raster.h"
#include "window_paths.h"

struct KeptRows;    // window.h
struct PartsMeter;  // filter_parts.h

struct PassFrame {
  const Sample* const* src;
  Sample* const* dst;
  const std::int32_t* const* kernel;
  int radius;
  int rows;
  int cols;
  // The stretch routine's path for the kernel's weights, resolved once for
  // the run.
  WindowPathRoutines routines;
  // Counts the passes: between them the source rows keep their addresses but
  // not their content, so rows rearranged in one pass are stale in the next.
  int pass = 0;
  // The stretch routine's rows that thread t keeps from one call to the
  // next, kept[t] for t < kept_threads; none for the threads beyond.
  KeptRows* kept = nullptr;
  int kept_threads = 0;
  // Set by a thread that could not allocate the room of its call, which then
  // left its pixels unwritten; none outside the pass loop.
  std::atomic<bool>* out_of_memory = nullptr;
  // The measuring of the call's parts, when they are asked for; none
  // otherwise, and outside the pass loop.
  PartsMeter* parts = nullptr;
};
