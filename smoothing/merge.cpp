#include "merge.h"

void merge_sums(WindowSums& total, const WindowSums& part) {
#pragma omp critical
  add_sums(total, part);
}
