#include "passes.h"

#include <omp.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "filter_parts.h"
#include "kernel.h"
#include "window.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

void copy_back(Sample* to, const Sample* from, std::size_t bytes) {
#if defined(__SSE2__)
  // Non-temporal stores want 16-byte aligned addresses: a plain copy of the
  // bytes up to the first one and of the tail that fills no whole step.
  constexpr std::size_t step = 4 * sizeof(__m128i);
  std::size_t head = (16 - reinterpret_cast<std::uintptr_t>(to) % 16) % 16;
  if (head > bytes) head = bytes;
  std::memcpy(to, from, head);
  std::size_t done = head;
  for (; bytes - done >= step; done += step) {
    const auto* in = reinterpret_cast<const __m128i*>(from + done);
    auto* out = reinterpret_cast<__m128i*>(to + done);
    const __m128i a = _mm_loadu_si128(in), b = _mm_loadu_si128(in + 1);
    const __m128i c = _mm_loadu_si128(in + 2), d = _mm_loadu_si128(in + 3);
    _mm_stream_si128(out, a);
    _mm_stream_si128(out + 1, b);
    _mm_stream_si128(out + 2, c);
    _mm_stream_si128(out + 3, d);
  }
  // Orders the streamed stores before any later read of `to`, in this thread
  // or, after the next region's start, in another.
  _mm_sfence();
  std::memcpy(to + done, from + done, bytes - done);
#else
  std::memcpy(to, from, bytes);
#endif
}

int run_passes(int passes, int radius, RowTable src, RowTable dst, int rows, int cols,
               PassBody compute_pass, LoopSpan span, WindowPath path) {
  // The measuring, when asked for, starts first: the setup, the runtime's
  // own included where this call starts it, is serial time.
  FilterParts* const asked = requested_parts();
  PartsMeter meter;
  if (asked != nullptr && !start_parts(meter)) return filtro_no_memory;
  const int threads = omp_get_max_threads();

  if (radius < 0 || radius > max_radius) return filtro_radius_out_of_range;
  WeightKernel kernel = make_kernel(radius);
  if (kernel == nullptr) return filtro_no_memory;

  // Allocated here, not in a region: a thread of a team larger than this one
  // goes without.
  std::unique_ptr<KeptRows[]> kept;
  if (span == LoopSpan::output) {
    kept.reset(new (std::nothrow) KeptRows[threads]);
    if (kept == nullptr) {
      free_kernel(kernel);
      return filtro_no_memory;
    }
  }

  std::atomic<bool> out_of_memory{false};
  PassFrame frame{
      src, dst, kernel, radius, rows, cols, window_path_routines(path, kernel[radius][radius])};
  frame.kept = kept.get();
  frame.kept_threads = kept != nullptr ? threads : 0;
  frame.out_of_memory = &out_of_memory;
  frame.parts = asked != nullptr ? &meter : nullptr;
  const std::size_t picture_bytes = rows > 0 && cols > 0 ? pixel_bytes(rows, cols) : 0;
  for (int pass = 0; pass < passes && !out_of_memory; ++pass) {
    if (picture_bytes == 0) continue;  // an empty picture enters no region
    frame.pass = pass;
    const std::uint64_t entered = asked != nullptr ? part_ticks() : 0;
    compute_pass(frame);
    if (asked != nullptr) meter.inside += part_ticks() - entered;
    if (pass + 1 < passes) copy_back(src[0], dst[0], picture_bytes);
  }

  free_kernel(kernel);
  kept.reset();
  if (asked != nullptr) *asked = finish_parts(meter);
  return out_of_memory ? filtro_no_memory : filtro_ok;
}
