// Every benchmark program that runs the stretch routine takes the path that
// SMOOTHING_WINDOW_PATH names, as the smoothing programs do (best_window_path),
// and refuses as they do, before any benchmark runs: one line listing the
// paths that the processor runs, and status 1.
#include <cstdio>
#include <cstdlib>

#include "window_path_choice.h"

namespace {

[[maybe_unused]] const bool window_path_checked = [] {
  const WindowPathChoice choice = chosen_window_path();
  if (choice.refusal.empty()) return true;
  std::printf("%s\n", choice.refusal.c_str());
  std::fflush(stdout);
  std::exit(1);
}();

}  // namespace
