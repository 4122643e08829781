// Team sizes for the tests.
#pragma once

#include <omp.h>

#include <algorithm>

// A team larger than the processors this process may run on, and 16 at the
// least: the case where team-mates take turns on a core, which finds faults
// that a team of one thread per core hides.
inline int more_threads_than_cores() { return std::max(16, omp_get_num_procs() + 1); }
