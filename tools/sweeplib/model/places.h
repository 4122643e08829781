// The cores that the sweep pins its threads to, for its probes: the OpenMP
// runtime's places (OMP_PLACES), or each allowed CPU by itself where there
// are none.
#pragma once

#include <omp.h>
#include <sched.h>

#include <vector>

// The CPUs of each core in order.
inline std::vector<std::vector<int>> cores() {
  std::vector<std::vector<int>> found;
  for (int place = 0; place < omp_get_num_places(); ++place) {
    std::vector<int> cpus(static_cast<std::size_t>(omp_get_place_num_procs(place)));
    omp_get_place_proc_ids(place, cpus.data());
    found.push_back(cpus);
  }
  if (!found.empty()) return found;
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return {{}};
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &allowed)) found.push_back({cpu});
  return found;
}

// Binds the calling thread to `cpus`; an empty list leaves it where it is.
inline bool pin(const std::vector<int>& cpus) {
  if (cpus.empty()) return true;
  cpu_set_t set;
  CPU_ZERO(&set);
  for (const int cpu : cpus) CPU_SET(cpu, &set);
  return sched_setaffinity(0, sizeof set, &set) == 0;
}
