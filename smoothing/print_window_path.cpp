// window-path: prints the name of the window routine's path that this
// processor gets, as the smoothing programs take it.
//
// Exit status: 0 success, 4 standard output can't take the name, as for the
// smoothing programs, whose message it prints on standard error.
#include <cstdio>

#include "window_paths.h"

int main() {
  std::printf("%s\n", window_path_name(best_window_path()));
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return 0;
  std::fputs("Error al escribir la salida estandar\n", stderr);
  return 4;
}
