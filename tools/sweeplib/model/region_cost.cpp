// Prints what one parallel region of the smoothing versions costs with
// nothing to compute in it, at the runtime's default team size: the median
// over batches of the seconds per region. Usage: region-cost KIND, one of the
// kinds of region of empty_regions.h ("merge" for the regions whose threads merge
// four sums under the lock, "plain" for those whose threads don't). With
// SMOOTHING_REPORT_TEAM set and not empty it adds "Hilos por region: N", N the
// team size its regions got, as the smoothing programs do: a runtime may give
// fewer threads than asked (OMP_THREAD_LIMIT, a dynamic team).
#include <omp.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string_view>

#include "empty_regions.h"

namespace {

// A batch lasts at least this long, well above the clock's resolution; the
// whole run stops taking batches after the time budget, so that it ends well
// within a second even where a region takes a millisecond.
constexpr double batch_seconds = 2e-3;
constexpr double budget_seconds = 0.25;
constexpr int warm_up_regions = 100;
constexpr double warm_up_seconds = 0.02;
constexpr int min_batches = 5;
constexpr std::size_t max_batches = 41;

template <typename EnterRegion>
double seconds_per_region(EnterRegion enter_region) {
  // The team is formed, and its threads started, before anything is timed.
  const double start = omp_get_wtime();
  for (int i = 0; i < warm_up_regions && omp_get_wtime() - start < warm_up_seconds; ++i)
    enter_region();
  // Doubles the batch until it lasts long enough.
  long regions = 1;
  for (;;) {
    const double t0 = omp_get_wtime();
    for (long i = 0; i < regions; ++i) enter_region();
    if (omp_get_wtime() - t0 >= batch_seconds) break;
    regions *= 2;
  }
  std::array<double, max_batches> per_region{};
  std::size_t batches = 0;
  while (batches < max_batches &&
         (batches < min_batches || omp_get_wtime() - start < budget_seconds)) {
    const double t0 = omp_get_wtime();
    for (long i = 0; i < regions; ++i) enter_region();
    per_region[batches++] = (omp_get_wtime() - t0) / static_cast<double>(regions);
  }
  const auto middle = per_region.begin() + static_cast<std::ptrdiff_t>(batches / 2);
  std::nth_element(per_region.begin(), middle,
                   per_region.begin() + static_cast<std::ptrdiff_t>(batches));
  return *middle;
}

// The team size a region gets under the run's settings.
int region_team_size() {
  int count = 0;
#pragma omp parallel default(none) shared(count)
  if (omp_get_thread_num() == 0) count = omp_get_num_threads();
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view kind = argc == 2 ? argv[1] : "";
  const auto region = std::ranges::find(region_kinds, kind, &RegionKind::kind);
  if (region == std::end(region_kinds)) {
    std::printf("usage: region-cost ");
    for (const RegionKind& known : region_kinds)
      std::printf("%s%.*s", &known == region_kinds ? "" : "|", static_cast<int>(known.kind.size()),
                  known.kind.data());
    std::printf("\n");
    return 2;
  }
  std::printf("%.9f\n", seconds_per_region(region->enter));
  const char* team_request = std::getenv("SMOOTHING_REPORT_TEAM");
  if (team_request != nullptr && team_request[0] != '\0')
    std::printf("Hilos por region: %d\n", region_team_size());
  return std::fflush(stdout) == 0 ? 0 : 1;
}
