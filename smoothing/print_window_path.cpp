// window-path: prints the name of the window routine's path that this
// processor gets, as the smoothing programs take it.
#include <cstdio>

#include "window_paths.h"

int main() {
  std::printf("%s\n", window_path_name(best_window_path()));
  return 0;
}
