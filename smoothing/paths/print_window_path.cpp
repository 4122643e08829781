// window-path: prints the name of the window routine's path that this
// processor gets, as the smoothing programs take it: the best one it runs, or
// the one that SMOOTHING_WINDOW_PATH names.
//
// Exit status: 0 success; 1 SMOOTHING_WINDOW_PATH names a path that this
// build doesn't carry or the processor can't run, said in one line that lists
// those it runs; 4 standard output can't take the name, as for the smoothing
// programs, whose message it prints on standard error.
#include <cstdio>

#include "window_path_choice.h"
#include "window_paths.h"

int main() {
  const WindowPathChoice choice = chosen_window_path();
  const int status = choice.refusal.empty() ? 0 : 1;
  if (status == 0)
    std::printf("%s\n", window_path_name(best_window_path()));
  else
    std::printf("%s\n", choice.refusal.c_str());
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return status;
  std::fputs("Error al escribir la salida estandar\n", stderr);
  return 4;
}
