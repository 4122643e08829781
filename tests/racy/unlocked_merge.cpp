// The planted fault of the race check: the merge of the threads' partial sums
// without its lock, linked in place of smoothing/merge.cpp into a twin of
// Version 2. The check must report that twin; a check that stays silent there
// proves nothing about the real versions.
#include "merge.h"

void merge_sums(const PassFrame&, WindowSums& total, const WindowSums& part) {
  add_sums(total, part);
}
