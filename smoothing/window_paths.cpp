// Which paths the build carries and the processor runs, and the plain path,
// which needs no particular instruction set.
#include "window_paths.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <utility>

namespace {

// The x86-64 paths are built only for x86-64 processors.
constexpr bool x86_build =
#if defined(__x86_64__)
    true;
#else
    false;
#endif

// Whether the processor (and its operating system) runs the instructions.
bool processor_has(WindowPath path) {
  if constexpr (x86_build) {
    switch (path) {
      case WindowPath::avx512_vnni:
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx512vnni");
      case WindowPath::avx2:
      case WindowPath::avx2_unpacked:
        return __builtin_cpu_supports("avx2");
      case WindowPath::sse2:
      case WindowPath::plain:
        return true;
    }
  }
  return path == WindowPath::plain;
}

}  // namespace

const char* window_path_name(WindowPath path) {
  switch (path) {
    case WindowPath::avx512_vnni:
      return "avx512-vnni";
    case WindowPath::avx2:
      return "avx2";
    case WindowPath::sse2:
      return "sse2";
    case WindowPath::plain:
      return "plain";
    case WindowPath::avx2_unpacked:
      return "avx2-unpacked";
  }
  return "?";
}

bool window_path_runs(WindowPath path, const char** why) {
  const bool runs = processor_has(path);
  if (!runs && why != nullptr)
    *why = !x86_build                        ? "built only for x86-64 processors"
           : path == WindowPath::avx512_vnni ? "the processor lacks AVX-512 BW or VNNI"
                                             : "the processor lacks AVX2";
  return runs;
}

WindowPath best_window_path() {
  static const WindowPath best = [] {
    for (const WindowPath path : {WindowPath::avx512_vnni, WindowPath::avx2, WindowPath::sse2})
      if (processor_has(path)) return path;
    return WindowPath::plain;
  }();
  return best;
}

WindowPathRoutines window_path_routines(WindowPath path, int max_weight) {
  // Four signed bytes hold weights up to 127, and one more term the rest of
  // a weight up to twice that.
  constexpr int byte_weight_limit = 2 * 127;
  if constexpr (x86_build) {
    switch (path) {
      case WindowPath::avx512_vnni:
        if (max_weight <= byte_weight_limit)
          return {path, 4, 4, 128, rearrange_quads_avx512, sum_quads_avx512_vnni, divide_avx512};
        return window_path_routines(WindowPath::avx2, max_weight);
      case WindowPath::avx2:
        return {path, 2, 4, 64, rearrange_pairs_sse2, sum_pairs_avx2, nullptr};
      case WindowPath::sse2:
        return {path, 2, 4, 32, rearrange_pairs_sse2, sum_pairs_sse2, nullptr};
      case WindowPath::avx2_unpacked:
        return {path, 2, 1, 32, rearrange_bytes, sum_bytes_avx2_unpacked, nullptr};
      case WindowPath::plain:
        break;
    }
  }
  return {WindowPath::plain, 2, 4, 32, rearrange_pairs_plain, sum_pairs_plain, nullptr};
}

void sort_terms_by_place(TapTerm* terms, int count, std::array<int, term_places + 1>& run) {
  const auto place = [](const TapTerm& term) {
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

void rearrange_bytes(const std::uint8_t* padded, std::ptrdiff_t count, std::uint8_t* out) {
  std::memcpy(out, padded, static_cast<std::size_t>(count));
}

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
