// The stretch routine treats a stretch of output pixels as one sum over the
// window's taps. In a row of samples, tap (dy, dx) adds its weight times the
// source sample 3 dx further on to every output sample, whatever its channel.
// Each source row that the window reaches is rearranged once, when it enters
// the window, so that the samples of a group of consecutive taps (two or four,
// as the path's multiply-add takes them) of one output sample lie side by side
// in one element; the inner loop then loads elements of consecutive output
// samples and weighs them with one multiply-add per group. The rearranged rows
// of a strip of columns sit in a ring of window rows that turns as the output
// rows go down, so that each is rearranged once for the strip; calls of one
// output row each compute the rows below theirs with it, as one block, and
// keep their averages for the calls that follow (window.h). Samples outside the picture are rearranged as zeros,
// which add nothing, so the window is clipped at the picture's edges without a
// test per tap. Weight sums come from the kernel's column sums, not from the
// taps. All sums are exact integers, so the order of the additions changes
// nothing and every path and version gets the same bytes.
#include "window.h"

#include <omp.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

#include "kernel.h"
#include "window_paths.h"

namespace {

constexpr int max_side = 2 * max_radius + 1;

// A call's ring of rearranged rows (in 4-byte elements), which each strip
// fills in turn, and the widest strip it is cut into.
constexpr std::ptrdiff_t ring_elements = 32 * 1024;
constexpr int max_strip_pixels = 1024;
// A strip of the largest window still holds a chunk of the 16-bit paths (64
// samples at most): the byte paths take only small radii.
static_assert(ring_elements / max_side / 64 * 64 - samples_per_pixel * (max_side + 1) >= 64);
// The elements of a rearranged row: a strip's samples rounded up to the
// widest chunk, those that the groups reach beyond them, and the rounding of
// the row to whole cache lines.
constexpr std::ptrdiff_t max_row_elements =
    samples_per_pixel * max_strip_pixels + 128 + samples_per_pixel * (max_side + 3) + 64;
// A group of taps per term: at most ceil(max_side / 2) per row, and a second
// term for the heavy part of a byte weight only where weights are bytes, for
// radii far below the largest.
constexpr int max_groups = max_side / 2 + 1;
constexpr int max_terms = max_side * max_groups;
// Two rows' terms: one window row more, and for byte weights, of the small
// radii, each row's heavy parts.
constexpr int max_term_pairs = (max_side + 1) * max_groups;
static_assert(max_term_pairs <= max_sum_terms);
// The sums of a strip's row: its samples rounded up to the widest chunk.
constexpr std::ptrdiff_t strip_sums = samples_per_pixel * max_strip_pixels + 128;

// How one call lays out its taps for its path.
struct Layout {
  WindowPathRoutines routines;
  Taps taps;                    // columns clipped to the stretch; rows clipped per output row
  int groups;                   // groups of taps per window row
  std::ptrdiff_t group_stride;  // bytes from one group's elements to the next's
  std::ptrdiff_t row_bytes;     // bytes of one rearranged row
  int strip_pixels;
  int side;  // ring slots: rows a window can hold
  // The packed weights of group g of window row dy: light[dy - dy_begin][g],
  // and for byte weights the part of each above what a byte holds in heavy.
  std::array<std::array<std::uint32_t, max_groups>, max_side> light;
  std::array<std::array<std::uint32_t, max_groups>, max_side> heavy;
  bool any_heavy;  // whether any weight has a heavy part
};

// The room of one call: its ring, the sums, weights and terms of one strip
// of one or two output rows, the padded copy of the end of a source row, and
// the layout.
struct CallRoom {
  std::array<std::uint32_t, ring_elements> ring;
  std::array<std::int32_t, strip_sums> channel;
  std::array<std::int32_t, strip_sums> second_channel;
  std::array<std::int32_t, max_strip_pixels> weight;
  std::array<TapTerm, max_terms> terms;
  std::array<TapTermPair, max_term_pairs> term_pairs;
  TermPlan plan;
  std::array<Sample, max_row_elements + rearrange_reach> padded;
  Layout layout;
};
static_assert(sizeof(CallRoom) <= KeptRows::call_bytes);
static_assert(alignof(CallRoom) <= 64);
// Rows of the ring start on cache lines, and so do the sums, for the paths'
// stores.
static_assert(offsetof(CallRoom, channel) % 64 == 0);

constexpr std::ptrdiff_t round_up(std::ptrdiff_t n, std::ptrdiff_t step) {
  return (n + step - 1) / step * step;
}

void make_layout(const PassFrame& frame, Taps taps, Layout& layout) {
  layout.routines = frame.routines;
  layout.taps = taps;
  const int per_group = layout.routines.taps_per_group;
  const int taps_per_row = taps.dx_end - taps.dx_begin;
  layout.groups = (taps_per_row + per_group - 1) / per_group;
  layout.group_stride = std::ptrdiff_t{samples_per_pixel} * per_group;
  // Two rows at once hold one window row more.
  layout.side = taps.dy_end - taps.dy_begin + (layout.routines.sum_term_pairs != nullptr ? 1 : 0);
  // Elements of a strip's row beyond its own samples: those that the last
  // group reaches, and one group more for the bytes layout's second tap.
  const std::ptrdiff_t reach = layout.group_stride * layout.groups;
  const std::ptrdiff_t chunk = layout.routines.chunk_samples;
  // Rows start on cache lines and hold a multiple of 64 elements.
  const std::ptrdiff_t slot_elements = ring_elements / layout.side / 64 * 64;
  const std::ptrdiff_t per_row = slot_elements - reach;
  const std::ptrdiff_t samples = std::max(per_row / chunk * chunk, chunk);
  layout.strip_pixels = static_cast<int>(
      std::clamp<std::ptrdiff_t>(samples / samples_per_pixel, 1, max_strip_pixels));
  const std::ptrdiff_t elements =
      round_up(std::ptrdiff_t{samples_per_pixel} * layout.strip_pixels, chunk) + reach;
  layout.row_bytes = round_up(elements, 64) * layout.routines.element_bytes;
  layout.group_stride *= layout.routines.element_bytes;

  const bool byte_weights = per_group == 4;
  layout.any_heavy = false;
  const auto byte_weight_max = static_cast<std::uint32_t>(layout.routines.byte_weight_max);
  for (int dy = taps.dy_begin; dy < taps.dy_end; ++dy) {
    const std::int32_t* w = frame.kernel[frame.radius + dy] + frame.radius + taps.dx_begin;
    for (int g = 0; g < layout.groups; ++g) {
      std::uint32_t light = 0, heavy = 0;
      for (int lane = 0; lane < per_group; ++lane) {
        const int j = g * per_group + lane;
        const auto weight = j < taps_per_row ? static_cast<std::uint32_t>(w[j]) : 0u;
        if (byte_weights) {
          const std::uint32_t low = std::min(weight, byte_weight_max);
          light |= low << 8 * lane;
          heavy |= (weight - low) << 8 * lane;
        } else {
          light |= weight << 16 * lane;
        }
      }
      layout.light[dy - taps.dy_begin][g] = light;
      layout.heavy[dy - taps.dy_begin][g] = heavy;
      layout.any_heavy = layout.any_heavy || heavy != 0;
    }
  }
}

// Rearranges positions [begin, end) of a strip whose position 0 is source
// sample `first` of `row`, from a copy of the samples they read with zeros
// outside the row.
void rearrange_padded(const Layout& layout, const Sample* row, std::ptrdiff_t row_samples,
                      std::ptrdiff_t first, std::ptrdiff_t begin, std::ptrdiff_t end,
                      std::uint8_t* out, CallRoom& room) {
  if (begin >= end) return;
  std::array<Sample, max_row_elements + rearrange_reach>& padded = room.padded;
  const std::ptrdiff_t wanted = end - begin + rearrange_reach;
  const std::ptrdiff_t start = first + begin;  // the source sample of padded[0]
  const std::ptrdiff_t inside_begin = std::clamp<std::ptrdiff_t>(-start, 0, wanted);
  const std::ptrdiff_t inside_end =
      std::clamp<std::ptrdiff_t>(row_samples - start, inside_begin, wanted);
  std::memset(padded.data(), 0, static_cast<std::size_t>(inside_begin));
  std::memcpy(padded.data() + inside_begin, row + (start + inside_begin),
              static_cast<std::size_t>(inside_end - inside_begin));
  std::memset(padded.data() + inside_end, 0, static_cast<std::size_t>(wanted - inside_end));
  layout.routines.rearrange(padded.data(), end - begin,
                            out + begin * layout.routines.element_bytes);
}

// Rearranges, for source row `row` and a strip whose sample position 0 is
// source sample `first`, positions [0, row_bytes / element_bytes) into `out`:
// those whose samples lie inside the row straight from it, those near its
// ends from a padded copy. Rearrangements take multiples of 64 positions.
void rearrange_row(const Layout& layout, const Sample* row, std::ptrdiff_t row_samples,
                   std::ptrdiff_t first, std::uint8_t* out, CallRoom& room) {
  const std::ptrdiff_t count = layout.row_bytes / layout.routines.element_bytes;
  const std::ptrdiff_t direct_begin =
      std::min(round_up(std::max<std::ptrdiff_t>(-first, 0), 64), count);
  const std::ptrdiff_t direct_end = std::clamp<std::ptrdiff_t>(
      (row_samples - first - rearrange_reach) / 64 * 64, direct_begin, count);
  rearrange_padded(layout, row, row_samples, first, 0, direct_begin, out, room);
  if (direct_begin < direct_end)
    layout.routines.rearrange(row + (first + direct_begin), direct_end - direct_begin,
                              out + direct_begin * layout.routines.element_bytes);
  rearrange_padded(layout, row, row_samples, first, direct_end, count, out, room);
}

// The terms of output row y over the ring, for window rows [dy_begin, dy_end).
int make_terms(const Layout& layout, int y, int dy_begin, int dy_end, const std::uint8_t* ring,
               TapTerm* terms) {
  int count = 0;
  for (int dy = dy_begin; dy < dy_end; ++dy) {
    const std::uint8_t* row = ring + (y + dy) % layout.side * layout.row_bytes;
    const auto& light = layout.light[dy - layout.taps.dy_begin];
    const auto& heavy = layout.heavy[dy - layout.taps.dy_begin];
    for (int g = 0; g < layout.groups; ++g) {
      const std::uint8_t* at = row + g * layout.group_stride;
      if (light[g] != 0) terms[count++] = {at, light[g]};
      if (heavy[g] != 0) terms[count++] = {at, heavy[g]};
    }
  }
  return count;
}

// The terms of output rows y and y + 1 over the ring, for their window rows
// [rows.first, rows.last) and [second_rows.first, second_rows.last) from each:
// the first row's alone, then those the two share, then the second's alone.
// The heavy parts of byte weights are each one row's alone.
TermPairs make_term_pairs(const Layout& layout, int y, WindowExtent rows, WindowExtent second_rows,
                          const std::uint8_t* ring, TapTermPair* terms) {
  // The source rows of each output row's window, and what they share.
  const int first_begin = y + rows.first, first_end = std::max(y + rows.last, first_begin);
  // A second row without window rows shares none of the first's.
  const int second_begin = second_rows.count() > 0 ? y + 1 + second_rows.first : first_end;
  const int second_end = std::max(y + 1 + second_rows.last, second_begin);
  const int shared_begin = std::max(first_begin, second_begin);
  const int shared_end = std::max(std::min(first_end, second_end), shared_begin);
  using Weights = decltype(layout.light);
  int count = 0;
  // Adds the terms of source rows [k_begin, k_end) with the first row's
  // weights from `first` and the second's from `second`, none where null.
  // This runs for every pair of rows and strip: the ring's slots are counted
  // along, not divided for.
  const auto add = [&](int k_begin, int k_end, const Weights* first, const Weights* second) {
    const int start = count;
    if (k_begin >= k_end || (first == nullptr && second == nullptr)) return 0;
    int slot = k_begin % layout.side;
    for (int k = k_begin; k < k_end; ++k, slot = slot + 1 < layout.side ? slot + 1 : 0) {
      const std::uint8_t* row = ring + slot * layout.row_bytes;
      const int dy = k - y - layout.taps.dy_begin;
      for (int g = 0; g < layout.groups; ++g) {
        const std::uint32_t first_weight = first != nullptr ? (*first)[dy][g] : 0;
        const std::uint32_t second_weight = second != nullptr ? (*second)[dy - 1][g] : 0;
        if (first_weight != 0 || second_weight != 0)
          terms[count++] = {row + g * layout.group_stride, first_weight, second_weight};
      }
    }
    return count - start;
  };
  // Only byte weights of the small radii have heavy parts.
  const Weights* const heavy = layout.any_heavy ? &layout.heavy : nullptr;
  TermPairs pairs{terms, 0, 0, 0};
  pairs.first_only = add(first_begin, std::min(first_end, shared_begin), &layout.light, nullptr);
  pairs.first_only += add(first_begin, first_end, heavy, nullptr);
  pairs.both = add(shared_begin, shared_end, &layout.light, &layout.light);
  pairs.second_only = add(second_begin, second_end, nullptr, heavy);
  pairs.second_only += add(std::max(shared_end, second_begin), second_end, nullptr, &layout.light);
  return pairs;
}

// The room of the calling thread's call, in its kept rows if the pass loop
// planned for the thread; otherwise, as for a call outside the pass loop, in
// `fresh`, made for the call. Null, with the pass loop told, where that can't
// be had.
KeptRows* thread_room(const PassFrame& frame, std::unique_ptr<KeptRows>& fresh) {
  const int thread = frame.kept != nullptr ? omp_get_thread_num() : 0;
  if (thread < frame.kept_threads) return frame.kept + thread;
  fresh.reset(new (std::nothrow) KeptRows);
  if (fresh == nullptr && frame.out_of_memory != nullptr) frame.out_of_memory->store(true);
  return fresh.get();
}

CallRoom& call_room(KeptRows& kept) {
  void* const place =
      kept.storage + (64 - reinterpret_cast<std::uintptr_t>(kept.storage) % 64) % 64;
  return *new (place) CallRoom;
}

// For each output row y of [y_begin, y_end) and each strip of its pixels
// [x_begin, x_end), calls sink(y, strip_begin, strip_end, channel, weight)
// with the sums over `taps` inside the picture: weight[i] and
// channel[3 i + s] for pixel strip_begin + i. Each strip goes down the rows
// with the window's source rows in the room's ring.
template <class Sink>
void sum_rows(const PassFrame& frame, int y_begin, int y_end, int x_begin, int x_end, Taps taps,
              CallRoom& room, Sink&& sink) {
  // Columns that no pixel of the stretch reaches inside the picture go; the
  // rows are clipped for each output row.
  taps.dx_begin = std::max(taps.dx_begin, 1 - x_end);
  taps.dx_end = std::min(taps.dx_end, frame.cols - x_begin);
  if (x_begin >= x_end || taps.dx_begin >= taps.dx_end || taps.dy_begin >= taps.dy_end) return;

  Layout& layout = room.layout;
  make_layout(frame, taps, layout);
  auto* const ring = reinterpret_cast<std::uint8_t*>(room.ring.data());
  const std::ptrdiff_t row_samples = std::ptrdiff_t{samples_per_pixel} * frame.cols;
  const bool pairs = layout.routines.sum_term_pairs != nullptr;

  // The rows of output row y's window inside the picture, as offsets.
  const auto row_taps = [&](int y) {
    return WindowExtent{std::max(taps.dy_begin, -y), std::min(taps.dy_end, frame.rows - y)};
  };
  // The weights of a strip's pixels over the taps of window rows `rows`.
  const int taps_per_row = taps.dx_end - taps.dx_begin;
  const auto strip_weights = [&](WindowExtent rows, int strip_begin, int strip_end,
                                 std::int32_t* weight) {
    // The weights of the taps' first j columns, summed over their rows.
    std::array<std::int32_t, max_side + 1> column_prefix{};
    for (int dy = rows.first; dy < rows.last; ++dy) {
      const std::int32_t* w = frame.kernel[frame.radius + dy] + frame.radius + taps.dx_begin;
      for (int j = 0; j < taps_per_row; ++j) column_prefix[j + 1] += w[j];
    }
    for (int j = 0; j < taps_per_row; ++j) column_prefix[j + 1] += column_prefix[j];
    // Pixels whose taps all lie inside the picture get all the weights;
    // those near an edge, the columns inside it.
    const int inner_begin = std::clamp(-taps.dx_begin, strip_begin, strip_end);
    const int inner_end = std::clamp(frame.cols - taps.dx_end + 1, inner_begin, strip_end);
    std::fill(weight + (inner_begin - strip_begin), weight + (inner_end - strip_begin),
              column_prefix[taps_per_row]);
    auto clip = [&](int x) {
      const int low = std::max(taps.dx_begin, -x) - taps.dx_begin;
      const int high = std::min(taps.dx_end, frame.cols - x) - taps.dx_begin;
      weight[x - strip_begin] = low < high ? column_prefix[high] - column_prefix[low] : 0;
    };
    for (int x = strip_begin; x < inner_begin; ++x) clip(x);
    for (int x = inner_end; x < strip_end; ++x) clip(x);
  };

  // The windows' rows of the last pair of rows summed; none yet.
  WindowExtent planned{0, -1}, planned_second{0, -1};
  for (int strip_begin = x_begin; strip_begin < x_end; strip_begin += layout.strip_pixels) {
    const int strip_end = std::min(strip_begin + layout.strip_pixels, x_end);
    const std::ptrdiff_t first =
        std::ptrdiff_t{samples_per_pixel} * (std::ptrdiff_t{strip_begin} + taps.dx_begin);
    const std::ptrdiff_t samples = std::ptrdiff_t{samples_per_pixel} * (strip_end - strip_begin);
    const std::ptrdiff_t summed = round_up(samples, layout.routines.chunk_samples);
    int next_row = 0;  // the first source row not yet in the ring
    // All rows away from the picture's top and bottom have the same weights.
    WindowExtent weighed{0, 0};
    const auto weigh = [&](WindowExtent rows) {
      if (rows.first == weighed.first && rows.last == weighed.last) return;
      strip_weights(rows, strip_begin, strip_end, room.weight.data());
      weighed = rows;
    };
    for (int y = y_begin; y < y_end;) {
      const WindowExtent rows = row_taps(y);
      const bool second = pairs && y + 1 < y_end;
      const WindowExtent second_rows = second ? row_taps(y + 1) : rows;
      const int last_row = second ? std::max(y + rows.last, y + 1 + second_rows.last) : y + rows.last;
      for (int k = std::max(next_row, y + rows.first); k < last_row; ++k)
        rearrange_row(layout, frame.src[k], row_samples, first,
                      ring + k % layout.side * layout.row_bytes, room);
      next_row = std::max(next_row, last_row);
      if (!second && layout.routines.sum_terms != nullptr) {
        if (rows.count() > 0) {
          const int count = make_terms(layout, y, rows.first, rows.last, ring, room.terms.data());
          layout.routines.sum_terms(room.terms.data(), count, summed, room.channel.data());
          weigh(rows);
          sink(y, strip_begin, strip_end, room.channel.data(), room.weight.data());
        }
        ++y;
        continue;
      }
      // Two rows; or one, as the first of two whose second has no window
      // rows, where the path sums no row alone.
      const WindowExtent paired = second ? second_rows : WindowExtent{0, 0};
      TermPairs terms = make_term_pairs(layout, y, rows, paired, ring, room.term_pairs.data());
      // Pairs of rows with the same windows' rows have the same terms' weights
      // in the same order, whatever the strip.
      room.plan.same_weights = planned.first == rows.first && planned.last == rows.last &&
                               planned_second.first == paired.first &&
                               planned_second.last == paired.last;
      planned = rows;
      planned_second = paired;
      terms.plan = &room.plan;
      layout.routines.sum_term_pairs(terms, summed, room.channel.data(),
                                     room.second_channel.data());
      if (rows.count() > 0) {
        weigh(rows);
        sink(y, strip_begin, strip_end, room.channel.data(), room.weight.data());
      }
      if (paired.count() > 0) {
        weigh(paired);
        sink(y + 1, strip_begin, strip_end, room.second_channel.data(), room.weight.data());
      }
      y += second ? 2 : 1;
    }
  }
}

// Stores channel[3 i + s] / weight[i], for pixels i < pixels, into out: the
// divisors of a block of pixels are spread to one per sample first, so that
// the division runs over consecutive samples, in vector registers.
template <class Real>
void store_quotients(const std::int32_t* channel, const std::int32_t* weight, int pixels,
                     Sample* out) {
  constexpr int block = 64;
  std::array<Real, samples_per_pixel * block> divisor;
  for (int first = 0; first < pixels; first += block) {
    const int count = std::min(block, pixels - first);
    for (int i = 0; i < count; ++i)
      for (int s = 0; s < samples_per_pixel; ++s)
        divisor[samples_per_pixel * i + s] = static_cast<Real>(weight[first + i]);
    const std::ptrdiff_t offset = std::ptrdiff_t{samples_per_pixel} * first;
    for (int k = 0; k < samples_per_pixel * count; ++k)
      out[offset + k] = static_cast<Sample>(
          static_cast<int>(static_cast<Real>(channel[offset + k]) / divisor[k]));
  }
}

}  // namespace

void add_stretch_taps(const PassFrame& frame, int y, int x_begin, int x_end, Taps taps,
                      std::int32_t* weight, std::int32_t* channel) {
  std::unique_ptr<KeptRows> fresh;
  KeptRows* const kept = thread_room(frame, fresh);
  if (kept == nullptr) return;
  sum_rows(frame, y, y + 1, x_begin, x_end, taps, call_room(*kept),
           [&](int, int strip_begin, int strip_end, const std::int32_t* strip_channel,
               const std::int32_t* strip_weight) {
             const int offset = strip_begin - x_begin;
             for (int i = 0; i < strip_end - strip_begin; ++i) {
               weight[offset + i] += strip_weight[i];
               for (int s = 0; s < samples_per_pixel; ++s)
                 channel[samples_per_pixel * (offset + i) + s] +=
                     strip_channel[samples_per_pixel * i + s];
             }
           });
}

void smooth_rows(const PassFrame& frame, int y_begin, int y_end, int x_begin, int x_end) {
  const MeasuredShare share(frame.parts);
  if (y_begin >= y_end || x_begin >= x_end) return;
  std::unique_ptr<KeptRows> fresh;
  KeptRows* const kept = thread_room(frame, fresh);
  if (kept == nullptr) return;
  const std::ptrdiff_t stretch_bytes = std::ptrdiff_t{samples_per_pixel} * (x_end - x_begin);
  const std::ptrdiff_t stretch_offset = std::ptrdiff_t{samples_per_pixel} * x_begin;

  // A call of one row that the thread's last block computed ahead takes its
  // averages; one that finds none computes a block from its row down, where
  // the thread keeps what it computes for the calls that follow.
  const KeptRows::Key key{frame.src,  frame.pass, frame.rows, frame.cols,
                          frame.radius, frame.routines.path, x_begin, x_end};
  const bool one_row = y_end == y_begin + 1 && fresh == nullptr;
  if (one_row && kept->key == key && y_begin >= kept->first && y_begin < kept->last) {
    std::memcpy(frame.dst[y_begin] + stretch_offset,
                kept->ahead + (y_begin - kept->first) * stretch_bytes,
                static_cast<std::size_t>(stretch_bytes));
    return;
  }
  const std::ptrdiff_t block_rows =
      std::clamp<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(KeptRows::block_bytes) / stretch_bytes,
                                 KeptRows::block_rows, KeptRows::max_block_rows);
  const int block_end =
      one_row ? static_cast<int>(std::min<std::ptrdiff_t>(
                    {std::ptrdiff_t{y_begin} + block_rows, frame.rows,
                     y_begin + 1 + static_cast<std::ptrdiff_t>(KeptRows::ahead_bytes) / stretch_bytes}))
              : y_end;
  if (one_row) {
    kept->key = key;
    kept->first = y_begin + 1;
    kept->last = block_end;
  }
  const auto row_out = [&](int y) {
    return y < y_end ? frame.dst[y] + stretch_offset
                     : kept->ahead + (y - kept->first) * stretch_bytes;
  };

  // Floating-point division gives the exact integer quotient of two sums
  // below 2^31 in double precision, and of sums below 2^24 already in single
  // precision, twice as many lanes at a time: the rounded quotient never
  // reaches the next integer. Unlike integer division it vectorises.
  std::int64_t window_weight = 0;
  for (int i = 0; i <= 2 * frame.radius; ++i)
    for (int j = 0; j <= 2 * frame.radius; ++j) window_weight += frame.kernel[i][j];
  const bool single = 255 * window_weight < std::int64_t{1} << 24;
  const auto divide = frame.routines.divide;
  sum_rows(frame, y_begin, block_end, x_begin, x_end, whole_window(frame.radius), call_room(*kept),
           [&](int y, int strip_begin, int strip_end, const std::int32_t* channel,
               const std::int32_t* weight) {
             Sample* out = row_out(y) + std::ptrdiff_t{samples_per_pixel} * (strip_begin - x_begin);
             if (divide != nullptr)
               divide(channel, weight, strip_end - strip_begin, out);
             else if (single)
               store_quotients<float>(channel, weight, strip_end - strip_begin, out);
             else
               store_quotients<double>(channel, weight, strip_end - strip_begin, out);
           });
}

void store_average(const PassFrame& frame, int y, int x, const WindowSums& sums) {
  const std::uint64_t began = frame.parts != nullptr ? part_ticks() : 0;
  Sample* out = frame.dst[y] + std::ptrdiff_t{samples_per_pixel} * x;
  for (int s = 0; s < samples_per_pixel; ++s)
    out[s] = static_cast<Sample>(sums.channel[s] / sums.weight);
  if (frame.parts != nullptr) frame.parts->stores += part_ticks() - began;
}
