// The path that SMOOTHING_WINDOW_PATH asks for, for comparing paths on one
// machine: the smoothing programs, window-path and the benchmarks take it, as
// best_window_path() gives it, or refuse to run.
#pragma once

#include <string>

#include "window_paths.h"

// The path that SMOOTHING_WINDOW_PATH names, when it is set and not empty; or,
// as `refusal`, the one line that a program prints before it ends with status
// 1 when the variable names a path that this build doesn't carry or the
// processor can't run, listing those it runs. Null path and no refusal when
// the variable is unset or empty.
struct WindowPathChoice {
  WindowPath path;
  std::string refusal;
};
WindowPathChoice chosen_window_path();
