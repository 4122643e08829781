// The stretch routine treats a stretch of output pixels as one sum over the
// window's taps. In a row of samples, tap (dy, dx) adds its weight
// times the source sample 3 dx further on to every output sample, whatever its
// channel, so the stretch is computed in chunks of consecutive output samples
// whose sums stay in registers while every tap is added. A chunk whose taps
// would reach beyond its source rows reads a zero-padded copy of them instead:
// a zero adds nothing, so the padding clips the window at the picture's edges
// without a test per tap. Weight sums come from the kernel's column sums, not
// from the taps. All sums are exact integers, so the order of the additions
// changes nothing and every version gets the same bytes.
#include "window.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#include "kernel.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

constexpr int max_side = 2 * max_radius + 1;

// The clipped taps of one call: a rectangle of `row_count` x `taps_per_row`
// taps. Two neighbouring taps of a row share one entry of
// `weight_pairs`, the first in the low 16 bits, so that a multiply-add of
// 16-bit lanes takes both at once; a row with an odd number of taps ends with a
// lone tap whose partner weighs 0.
struct TapTable {
  int row_count;
  int taps_per_row;
  std::array<const Sample*, max_side> rows;  // source rows, top first
  std::array<std::uint32_t, max_side*(max_side / 2 + 1)> weight_pairs;

  int pairs_per_row() const { return (taps_per_row + 1) / 2; }
  const std::uint32_t* pairs_of_row(int row) const {
    return weight_pairs.data() + std::ptrdiff_t{row} * pairs_per_row();
  }
};

// The sums of one chunk of consecutive output samples, held in registers, and
// the step that adds two taps to all of them: add_pair adds, to the sum of
// output sample i, the low half of `weights` times first[i] and the high half
// times second[i].
#if defined(__AVX2__)

// 32 samples in 32-byte registers. Interleaving the bytes of the two taps'
// samples, then with zeros, puts the two values of each output sample side by
// side as 16-bit numbers, where one multiply-add weighs both. Interleaving
// works within each 16-byte half, so part[0] gets samples 0-3 and 16-19,
// part[1] 4-7 and 20-23, part[2] 8-11 and 24-27, part[3] 12-15 and 28-31.
struct Lanes {
  static constexpr int samples = 32;
  using Bytes = __m256i;
  struct Sums {
    __m256i part[4];
  };

  static Bytes load(const Sample* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  }
  static Bytes zero() { return _mm256_setzero_si256(); }
  static Sums zero_sums() { return {{zero(), zero(), zero(), zero()}}; }

  static void add_pair(Sums& sums, Bytes first, Bytes second, std::uint32_t weights) {
    const __m256i w = _mm256_set1_epi32(static_cast<int>(weights));
    const __m256i low = _mm256_unpacklo_epi8(first, second);
    const __m256i high = _mm256_unpackhi_epi8(first, second);
    const __m256i pairs[4] = {_mm256_unpacklo_epi8(low, zero()), _mm256_unpackhi_epi8(low, zero()),
                              _mm256_unpacklo_epi8(high, zero()),
                              _mm256_unpackhi_epi8(high, zero())};
    for (int k = 0; k < 4; ++k)
      sums.part[k] = _mm256_add_epi32(sums.part[k], _mm256_madd_epi16(pairs[k], w));
  }

  static void store(const Sums& sums, std::int32_t* out) {
    auto* to = reinterpret_cast<__m256i*>(out);
    _mm256_storeu_si256(to + 0, _mm256_permute2x128_si256(sums.part[0], sums.part[1], 0x20));
    _mm256_storeu_si256(to + 1, _mm256_permute2x128_si256(sums.part[2], sums.part[3], 0x20));
    _mm256_storeu_si256(to + 2, _mm256_permute2x128_si256(sums.part[0], sums.part[1], 0x31));
    _mm256_storeu_si256(to + 3, _mm256_permute2x128_si256(sums.part[2], sums.part[3], 0x31));
  }
};

#elif defined(__SSE2__)

// 16 samples in the 16-byte registers of every x86-64 processor, by the same
// steps; part[k] gets samples 4 k to 4 k + 3.
struct Lanes {
  static constexpr int samples = 16;
  using Bytes = __m128i;
  struct Sums {
    __m128i part[4];
  };

  static Bytes load(const Sample* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  }
  static Bytes zero() { return _mm_setzero_si128(); }
  static Sums zero_sums() { return {{zero(), zero(), zero(), zero()}}; }

  static void add_pair(Sums& sums, Bytes first, Bytes second, std::uint32_t weights) {
    const __m128i w = _mm_set1_epi32(static_cast<int>(weights));
    const __m128i low = _mm_unpacklo_epi8(first, second);
    const __m128i high = _mm_unpackhi_epi8(first, second);
    const __m128i pairs[4] = {_mm_unpacklo_epi8(low, zero()), _mm_unpackhi_epi8(low, zero()),
                              _mm_unpacklo_epi8(high, zero()), _mm_unpackhi_epi8(high, zero())};
    for (int k = 0; k < 4; ++k)
      sums.part[k] = _mm_add_epi32(sums.part[k], _mm_madd_epi16(pairs[k], w));
  }

  static void store(const Sums& sums, std::int32_t* out) {
    for (int k = 0; k < 4; ++k) _mm_storeu_si128(reinterpret_cast<__m128i*>(out) + k, sums.part[k]);
  }
};

#else

// Any other processor: plain loops, left to the compiler to vectorise.
struct Lanes {
  static constexpr int samples = 32;
  using Bytes = std::array<Sample, samples>;
  using Sums = std::array<std::int32_t, samples>;

  static Bytes load(const Sample* at) {
    Bytes bytes;
    std::memcpy(bytes.data(), at, samples);
    return bytes;
  }
  static Bytes zero() { return {}; }
  static Sums zero_sums() { return {}; }

  static void add_pair(Sums& sums, const Bytes& first, const Bytes& second, std::uint32_t weights) {
    const auto w_first = static_cast<std::int32_t>(weights & 0xFFFFu);
    const auto w_second = static_cast<std::int32_t>(weights >> 16);
    for (int i = 0; i < samples; ++i) sums[i] += w_first * first[i] + w_second * second[i];
  }

  static void store(const Sums& sums, std::int32_t* out) {
    std::copy(sums.begin(), sums.end(), out);
  }
};

#endif

constexpr int chunk_samples = Lanes::samples;

// Bytes of one source row that a chunk reads for `taps` taps of that row.
constexpr std::ptrdiff_t chunk_reach(int taps) {
  return std::ptrdiff_t{samples_per_pixel} * (taps - 1) + chunk_samples;
}

// Sets out[i], i < chunk_samples, to the sum over the table's taps of
// weight x rows[r][offset + 3 j + i], for tap j of row r.
void sum_chunk(const TapTable& table, const Sample* const* rows, std::ptrdiff_t offset,
               std::int32_t* out) {
  Lanes::Sums sums = Lanes::zero_sums();
  const int full_pairs = table.taps_per_row / 2;
  const bool lone_tap = table.taps_per_row % 2 != 0;
  for (int r = 0; r < table.row_count; ++r) {
    const Sample* in = rows[r] + offset;
    const std::uint32_t* weights = table.pairs_of_row(r);
    for (int p = 0; p < full_pairs; ++p, in += 2 * samples_per_pixel)
      Lanes::add_pair(sums, Lanes::load(in), Lanes::load(in + samples_per_pixel), weights[p]);
    if (lone_tap) Lanes::add_pair(sums, Lanes::load(in), Lanes::zero(), weights[full_pairs]);
  }
  Lanes::store(sums, out);
}

// The taps of one call clipped to the picture, ready for any pixels of its
// stretch.
struct WindowPlan {
  Taps taps;
  TapTable table;
  // Entry j: the weights of the taps' first j columns, summed over their rows.
  std::array<std::int32_t, max_side + 1> column_prefix;
};

// The plan of the clipped `taps` around output row y.
void make_plan(const PassFrame& frame, int y, Taps taps, WindowPlan& plan) {
  plan.taps = taps;
  TapTable& table = plan.table;
  table.row_count = taps.dy_end - taps.dy_begin;
  table.taps_per_row = taps.dx_end - taps.dx_begin;
  plan.column_prefix.fill(0);
  for (int r = 0; r < table.row_count; ++r) {
    const int dy = taps.dy_begin + r;
    table.rows[r] = frame.src[y + dy];
    const std::int32_t* w = frame.kernel[frame.radius + dy] + frame.radius + taps.dx_begin;
    std::uint32_t* pairs = table.weight_pairs.data() + std::ptrdiff_t{r} * table.pairs_per_row();
    for (int j = 0; j < table.taps_per_row; j += 2) {
      const auto second = j + 1 < table.taps_per_row ? static_cast<std::uint32_t>(w[j + 1]) : 0u;
      pairs[j / 2] = static_cast<std::uint32_t>(w[j]) | second << 16;
    }
    for (int j = 0; j < table.taps_per_row; ++j) plan.column_prefix[j + 1] += w[j];
  }
  for (int j = 0; j < table.taps_per_row; ++j) plan.column_prefix[j + 1] += plan.column_prefix[j];
}

// Copies bytes [offset, offset + reach) of each source row into `padded`,
// zeros standing in for bytes outside the row, and sets `rows` to its rows.
void pad_rows(const TapTable& table, std::ptrdiff_t row_bytes, std::ptrdiff_t offset,
              std::ptrdiff_t reach, Sample* padded, const Sample** rows) {
  const std::ptrdiff_t first = std::clamp<std::ptrdiff_t>(-offset, 0, reach);
  const std::ptrdiff_t last = std::clamp<std::ptrdiff_t>(row_bytes - offset, first, reach);
  for (int r = 0; r < table.row_count; ++r) {
    Sample* row = padded + r * reach;
    std::memset(row, 0, static_cast<std::size_t>(first));
    std::memcpy(row + first, table.rows[r] + (offset + first),
                static_cast<std::size_t>(last - first));
    std::memset(row + last, 0, static_cast<std::size_t>(reach - last));
    rows[r] = row;
  }
}

// Adds the plan's taps of output pixels [x_begin, x_end) that lie inside the
// picture: their weights to weight[i], weight x sample s to channel[3 i + s].
void add_planned_taps(const PassFrame& frame, const WindowPlan& plan, int x_begin, int x_end,
                      std::int32_t* weight, std::int32_t* channel) {
  const Taps& taps = plan.taps;
  for (int x = x_begin; x < x_end; ++x) {
    const int first = std::max(taps.dx_begin, -x) - taps.dx_begin;
    const int last = std::min(taps.dx_end, frame.cols - x) - taps.dx_begin;
    if (first < last) weight[x - x_begin] += plan.column_prefix[last] - plan.column_prefix[first];
  }

  const TapTable& table = plan.table;
  const std::ptrdiff_t row_bytes = std::ptrdiff_t{samples_per_pixel} * frame.cols;
  const std::ptrdiff_t reach = chunk_reach(table.taps_per_row);
  const std::ptrdiff_t first_sample = std::ptrdiff_t{samples_per_pixel} * x_begin;
  const std::ptrdiff_t samples = std::ptrdiff_t{samples_per_pixel} * (x_end - x_begin);
  for (std::ptrdiff_t done = 0; done < samples; done += chunk_samples) {
    // Where tap 0 of each row reads for the chunk's first sample.
    const std::ptrdiff_t offset =
        first_sample + done + std::ptrdiff_t{samples_per_pixel} * taps.dx_begin;
    std::int32_t sums[chunk_samples];
    if (offset >= 0 && offset + reach <= row_bytes) {
      sum_chunk(table, table.rows.data(), offset, sums);
    } else {
      std::array<Sample, max_side * chunk_reach(max_side)> padded;
      std::array<const Sample*, max_side> padded_rows;
      pad_rows(table, row_bytes, offset, reach, padded.data(), padded_rows.data());
      sum_chunk(table, padded_rows.data(), 0, sums);
    }
    const std::ptrdiff_t wanted = std::min<std::ptrdiff_t>(chunk_samples, samples - done);
    for (std::ptrdiff_t i = 0; i < wanted; ++i) channel[done + i] += sums[i];
  }
}

}  // namespace

void add_stretch_taps(const PassFrame& frame, int y, int x_begin, int x_end, Taps taps,
                      std::int32_t* weight, std::int32_t* channel) {
  if (x_end - x_begin == 1) {
    WindowSums sums;
    add_pixel_taps(frame, y, x_begin, taps, sums);
    *weight += sums.weight;
    for (int s = 0; s < samples_per_pixel; ++s) channel[s] += sums.channel[s];
    return;
  }
  if (!clip_taps(frame, y, x_begin, x_end, taps)) return;
  WindowPlan plan;
  make_plan(frame, y, taps, plan);
  add_planned_taps(frame, plan, x_begin, x_end, weight, channel);
}

void store_average(const PassFrame& frame, int y, int x, const WindowSums& sums) {
  Sample* out = frame.dst[y] + std::ptrdiff_t{samples_per_pixel} * x;
  for (int s = 0; s < samples_per_pixel; ++s)
    out[s] = static_cast<Sample>(sums.channel[s] / sums.weight);
}

void smooth_span(const PassFrame& frame, int y, int x_begin, int x_end) {
  Taps taps = whole_window(frame.radius);
  if (!clip_taps(frame, y, x_begin, x_end, taps)) return;
  WindowPlan plan;
  make_plan(frame, y, taps, plan);
  // Sums of a block of output pixels, small enough to stay in L1.
  constexpr int block_pixels = 128;
  for (int block_begin = x_begin; block_begin < x_end; block_begin += block_pixels) {
    const int block_end = std::min(block_begin + block_pixels, x_end);
    std::int32_t weight[block_pixels] = {};
    std::int32_t channel[samples_per_pixel * block_pixels] = {};
    add_planned_taps(frame, plan, block_begin, block_end, weight, channel);
    Sample* out = frame.dst[y] + std::ptrdiff_t{samples_per_pixel} * block_begin;
    // Double division gives the exact integer quotient here: both operands
    // are below 2^31, so the rounded quotient never reaches the next integer,
    // and unlike integer division it vectorises.
    for (int i = 0; i < block_end - block_begin; ++i) {
      const double divisor = weight[i];
      for (int s = 0; s < samples_per_pixel; ++s)
        out[samples_per_pixel * i + s] =
            static_cast<Sample>(static_cast<int>(channel[samples_per_pixel * i + s] / divisor));
    }
  }
}
