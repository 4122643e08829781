// The plain path, which needs no particular instruction set, and what every
// path's descriptor tells: its name, whether the processor runs it, which path
// takes the weights it can't hold; and the path that the programs take.
#include "window_paths.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "window_path_choice.h"

namespace {

void rearrange_pairs_plain(const std::uint8_t* padded, std::ptrdiff_t count, std::uint8_t* out) {
  for (std::ptrdiff_t e = 0; e < count; ++e) {
    const std::uint32_t pair = padded[e] | std::uint32_t{padded[e + 3]} << 16;
    std::memcpy(out + 4 * e, &pair, sizeof pair);
  }
}

void sum_pairs_plain(TapTerm* terms, int count, std::ptrdiff_t samples, std::int32_t* out) {
  for (std::ptrdiff_t i = 0; i < samples; ++i) out[i] = 0;
  for (int t = 0; t < count; ++t) {
    const auto first = static_cast<std::int32_t>(terms[t].weight & 0xFFFFu);
    const auto second = static_cast<std::int32_t>(terms[t].weight >> 16);
    for (std::ptrdiff_t i = 0; i < samples; ++i) {
      std::uint32_t pair;
      std::memcpy(&pair, terms[t].at + 4 * i, sizeof pair);
      out[i] += first * static_cast<std::int32_t>(pair & 0xFFFFu) +
                second * static_cast<std::int32_t>(pair >> 16);
    }
  }
}

}  // namespace

// Plain loops on pairs: two scalar multiplies per term and sample, which the
// compiler turns into vector ones of its choosing.
extern const WindowPathDescriptor plain_window_path;
const WindowPathDescriptor plain_window_path{
    .name = "plain",
    .processor_runs = nullptr,
    .lacking = "",
    .routines = {.path = &plain_window_path,
                 .taps_per_group = 2,
                 .element_bytes = 4,
                 .chunk_samples = 32,
                 .rearrange = rearrange_pairs_plain,
                 .sum_terms = sum_pairs_plain,
                 .divide = nullptr},
    .max_weight = 0,
    .heavier_weights = nullptr,
};

const char* window_path_name(WindowPath path) { return path->name; }

bool window_path_runs(WindowPath path, const char** why) {
  const bool runs = path->processor_runs == nullptr || path->processor_runs();
  if (!runs && why != nullptr) *why = path->lacking;
  return runs;
}

WindowPathChoice chosen_window_path() {
  const char* name = std::getenv("SMOOTHING_WINDOW_PATH");
  if (name == nullptr || *name == '\0') return {nullptr, ""};
  std::string runs;
  const char* why = "no such path in this build";
  WindowPath named = nullptr;
  for (const WindowPath path : window_paths()) {
    const char* lacking = nullptr;
    const bool path_runs = window_path_runs(path, &lacking);
    if (std::strcmp(path->name, name) == 0) {
      if (path_runs) named = path;
      why = lacking;
    }
    if (path_runs) runs += (runs.empty() ? "" : ", ") + std::string(path->name);
  }
  if (named != nullptr) return {named, ""};
  return {nullptr, "SMOOTHING_WINDOW_PATH=" + std::string(name) + ": " + why +
                       "; this processor runs " + runs};
}

WindowPath best_window_path() {
  static const WindowPath best = [] {
    if (const WindowPath chosen = chosen_window_path().path; chosen != nullptr) return chosen;
    for (const WindowPath path : window_paths())
      if (window_path_runs(path)) return path;
    return &plain_window_path;
  }();
  return best;
}

WindowPathRoutines window_path_routines(WindowPath path, int max_weight) {
  if (path->heavier_weights == nullptr || max_weight <= path->max_weight) return path->routines;
  for (const WindowPath heavier : window_paths())
    if (std::strcmp(heavier->name, path->heavier_weights) == 0)
      return window_path_routines(heavier, max_weight);
  return plain_window_path.routines;
}

namespace {

template <class Term>
void sort_by_place(Term* terms, int count, std::array<int, term_places + 1>& run) {
  const auto place = [](const Term& term) {
    const auto offset = static_cast<int>(reinterpret_cast<std::uintptr_t>(term.at) % 64);
    return offset % 16 == 0 ? offset / 16 : term_places - 1;
  };
  run.fill(0);
  for (int t = 0; t < count; ++t) ++run[place(terms[t]) + 1];
  for (int p = 0; p < term_places; ++p) run[p + 1] += run[p];
  // The places' first slots not yet holding one of their terms: each term
  // found in another place's slots goes to that place's next one, and the
  // term there takes its turn.
  std::array<int, term_places> next;
  std::copy(run.begin(), run.end() - 1, next.begin());
  for (int p = 0; p < term_places; ++p)
    while (next[p] < run[p + 1]) {
      const int q = place(terms[next[p]]);
      if (q == p)
        ++next[p];
      else
        std::swap(terms[next[p]], terms[next[q]++]);
    }
}

}  // namespace

void sort_terms_by_place(TapTerm* terms, int count, std::array<int, term_places + 1>& run) {
  sort_by_place(terms, count, run);
}

void sort_terms_by_place(TapTermPair* terms, int count, std::array<int, term_places + 1>& run) {
  sort_by_place(terms, count, run);
}
