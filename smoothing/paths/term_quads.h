// The sums of the x86 byte paths, whatever their vector width, on quads: a
// multiply-add of unsigned bytes by signed bytes that adds each two
// neighbouring products into 16 bits, saturating (pmaddubsw). The weights are
// the unsigned bytes, at most 128, and the rearranged samples are signed, the
// sample minus 128 (the rearrangement flips the top bit): two products then
// lie within -128 x 256 and 127 x 256, inside 16 bits, and the 128 x the
// window's weights that the bias takes off is added back once per sum. The
// products of consecutive terms add up in 16 bits as long as each row's
// weights of a 16-bit lane (a quad's first two taps, or its last two) add up
// to at most lane_weight_limit; then a 16-bit multiply-add by ones adds each
// quad's two lanes into its 32-bit sum. Included by sources compiled for
// different instruction sets: the templates take the source's own vector
// operations, a type of the source's unnamed namespace.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

#include "window_paths.h"

// The weight that one 16-bit lane of sums holds: -128 x 256 is the least
// 16-bit number.
inline constexpr int lane_weight_limit = 256;

// The bias that the byte paths' rearrangements take off each sample.
inline constexpr std::uint8_t quad_sample_bias = 128;

// Each row's packed weights of a term.
inline std::array<std::uint32_t, 1> row_weights(const TapTerm& term) { return {term.weight}; }
inline std::array<std::uint32_t, 2> row_weights(const TapTermPair& term) {
  return {term.first, term.second};
}

// The weights of each row's two 16-bit lanes of a term: its first two
// taps', then its last two's.
template <class Term>
std::array<int, 4> lane_weights(const Term& term) {
  std::array<int, 4> lanes{};
  const auto weights = row_weights(term);
  for (std::size_t k = 0; k < weights.size(); ++k) {
    const std::uint32_t w = weights[k];
    lanes[2 * k] = static_cast<int>((w & 0xFF) + (w >> 8 & 0xFF));
    lanes[2 * k + 1] = static_cast<int>((w >> 16 & 0xFF) + (w >> 24));
  }
  return lanes;
}

// The most terms of a run: longer ones would take more code than their
// widenings cost.
inline constexpr int max_run = 8;

// Orders the terms [0, count) into runs whose weights fit the 16-bit lanes of
// each row's sums: order[j] is the term that goes j-th, runs[L - 1] the number
// of runs of L terms, which go shortest first. Every run costs a widening of
// each row's sums, so the terms go in heaviest first, each into the first run
// that it fits, which comes near the fewest runs; only the last `open` runs
// are looked at. Every term's own lanes fit, its bytes being at most 128.
template <class Term>
void plan_runs(const Term* terms, int count, std::uint16_t* order, int* runs, TermPlan& room) {
  // The sort keys: the term in the low 16 bits, what it sorts by above.
  std::array<std::uint32_t, max_sum_terms>& key = room.keys;
  for (int t = 0; t < count; ++t) {
    const std::array<int, 4> lanes = lane_weights(terms[t]);
    const int heaviest = *std::max_element(lanes.begin(), lanes.end());
    key[static_cast<std::size_t>(t)] =
        static_cast<std::uint32_t>(lane_weight_limit - heaviest) << 16 | static_cast<std::uint32_t>(t);
  }
  std::sort(key.begin(), key.begin() + count);
  constexpr int open = 64;
  std::array<std::array<int, 4>, open> held;  // run g's lanes in held[g % open]
  std::array<std::uint8_t, max_sum_terms>& length = room.bytes;
  int groups = 0;
  for (int j = 0; j < count; ++j) {
    const std::uint32_t t = key[static_cast<std::size_t>(j)] & 0xFFFF;
    const std::array<int, 4> lanes = lane_weights(terms[t]);
    int g = std::max(groups - open, 0);
    for (; g < groups; ++g) {
      const std::array<int, 4>& run = held[static_cast<std::size_t>(g % open)];
      if (length[static_cast<std::size_t>(g)] < max_run &&
          run[0] + lanes[0] <= lane_weight_limit && run[1] + lanes[1] <= lane_weight_limit &&
          run[2] + lanes[2] <= lane_weight_limit && run[3] + lanes[3] <= lane_weight_limit)
        break;
    }
    if (g == groups) {
      held[static_cast<std::size_t>(g % open)].fill(0);
      length[static_cast<std::size_t>(groups++)] = 0;
    }
    std::array<int, 4>& run = held[static_cast<std::size_t>(g % open)];
    for (std::size_t l = 0; l < 4; ++l) run[l] += lanes[l];
    ++length[static_cast<std::size_t>(g)];
    key[static_cast<std::size_t>(j)] = static_cast<std::uint32_t>(g) << 16 | t;
  }
  // By the length of the run, then the run.
  for (int j = 0; j < count; ++j) {
    std::uint32_t& k = key[static_cast<std::size_t>(j)];
    k |= static_cast<std::uint32_t>(length[k >> 16]) << 28;
  }
  std::sort(key.begin(), key.begin() + count);
  for (int j = 0; j < count; ++j)
    order[j] = static_cast<std::uint16_t>(key[static_cast<std::size_t>(j)] & 0xFFFF);
  std::fill(runs, runs + max_run, 0);
  for (int g = 0; g < groups; ++g) ++runs[length[static_cast<std::size_t>(g)] - 1];
}

// 128 x the weights of each row's terms: what the bias took off the sums.
template <class Term>
std::array<std::int32_t, 2> bias_sums(const Term* terms, int count) {
  std::array<std::int32_t, 2> sums{};
  for (int t = 0; t < count; ++t) {
    const auto weights = row_weights(terms[t]);
    for (std::size_t k = 0; k < weights.size(); ++k)
      for (int b = 0; b < 4; ++b)
        sums[k] += quad_sample_bias * static_cast<std::int32_t>(weights[k] >> 8 * b & 0xFF);
  }
  return sums;
}

// Ops: `Vector`, `lanes` sums of 32 bits in one; set(value), load(at),
// broadcast(weight), multiply_bytes(weights, element): the products' pairs
// in 16 bits, multiply_add_bytes(parts, weights, element): those added to
// the parts, widen_add(sums, parts), store(out, sums).
//
// Adds the run of `length` terms from `term` to `registers` x lanes sums of
// each row from sample i: the products in 16-bit parts, then the parts into
// the sums. The run's length is the code's: the loop over a run's terms,
// whose lengths change from run to run, would miss its end at every run.
template <class Ops, int registers, bool first, bool second, int length, class Term>
void add_run(const Term* term, std::ptrdiff_t i, typename Ops::Vector (&first_sums)[registers],
             typename Ops::Vector (&second_sums)[registers]) {
  using Vector = typename Ops::Vector;
  Vector first_parts[registers], second_parts[registers];
  for (int t = 0; t < length; ++t) {
    const auto weights = row_weights(term[t]);
    const Vector first_weights = Ops::broadcast(weights[0]);
    const Vector second_weights = Ops::broadcast(weights[weights.size() - 1]);
    const std::uint8_t* at = term[t].at + 4 * i;
    for (int r = 0; r < registers; ++r) {
      Vector element = Ops::load(at + 4 * Ops::lanes * r);
      // In a register for both rows: the compiler would otherwise fold the
      // load into each multiply-add, loading it twice.
      if constexpr (first && second) asm("" : "+x"(element));
      // The run's first products start its parts.
      if constexpr (first)
        first_parts[r] = t == 0 ? Ops::multiply_bytes(first_weights, element)
                                : Ops::multiply_add_bytes(first_parts[r], first_weights, element);
      if constexpr (second)
        second_parts[r] = t == 0 ? Ops::multiply_bytes(second_weights, element)
                                 : Ops::multiply_add_bytes(second_parts[r], second_weights, element);
    }
  }
  for (int r = 0; r < registers; ++r) {
    if constexpr (first) first_sums[r] = Ops::widen_add(first_sums[r], first_parts[r]);
    if constexpr (second) second_sums[r] = Ops::widen_add(second_sums[r], second_parts[r]);
  }
}

// The runs of one kind of terms from `term` on, runs[L - 1] of L terms for
// each L, shortest first; `term` moves past them.
template <class Ops, int registers, bool first, bool second, class Term, int... lengths>
void add_runs(const Term*& term, const int* runs, std::ptrdiff_t i,
              typename Ops::Vector (&first_sums)[registers],
              typename Ops::Vector (&second_sums)[registers],
              std::integer_sequence<int, lengths...>) {
  const auto runs_of = [&](auto length) {
    for (int g = 0; g < runs[length - 1]; ++g, term += length)
      add_run<Ops, registers, first, second, length>(term, i, first_sums, second_sums);
  };
  (runs_of(std::integral_constant<int, lengths + 1>{}), ...);
}

using RunLengths = std::make_integer_sequence<int, max_run>;

// The sums of the terms' kinds in runs: runs[k * max_run + L - 1] runs of L
// terms of kind k (the first row's alone, both rows', the second's alone),
// in that order from `terms`; the sums start at the bias.
template <class Ops, int registers, class Term>
void sum_runs(const Term* terms, const int* runs, std::array<std::int32_t, 2> bias,
              std::ptrdiff_t begin, std::ptrdiff_t end, std::int32_t* first_out,
              std::int32_t* second_out) {
  using Vector = typename Ops::Vector;
  for (std::ptrdiff_t i = begin; i < end; i += Ops::lanes * registers) {
    // Each chunk's bias set anew: held in registers from chunk to chunk, it
    // would leave too few for the weights.
    std::array<std::int32_t, 2> chunk_bias = bias;
    asm("" : "+r"(chunk_bias[0]), "+r"(chunk_bias[1]));
    Vector first_sums[registers], second_sums[registers];
    for (int r = 0; r < registers; ++r) {
      first_sums[r] = Ops::set(chunk_bias[0]);
      second_sums[r] = Ops::set(chunk_bias[1]);
    }
    const Term* term = terms;
    add_runs<Ops, registers, true, false>(term, runs, i, first_sums, second_sums, RunLengths{});
    add_runs<Ops, registers, true, true>(term, runs + max_run, i, first_sums, second_sums,
                                         RunLengths{});
    add_runs<Ops, registers, false, true>(term, runs + 2 * max_run, i, first_sums, second_sums,
                                          RunLengths{});
    for (int r = 0; r < registers; ++r) {
      Ops::store(first_out + i + Ops::lanes * r, first_sums[r]);
      Ops::store(second_out + i + Ops::lanes * r, second_sums[r]);
    }
  }
}

// `samples`, a multiple of lanes, `registers` registers at a time, then one
// at a time.
template <class Ops, int registers, class Term>
void sum_all_runs(const Term* terms, const int* runs, std::array<std::int32_t, 2> bias,
                  std::ptrdiff_t samples, std::int32_t* first_out, std::int32_t* second_out) {
  constexpr std::ptrdiff_t wide = Ops::lanes * registers;
  const std::ptrdiff_t wide_end = samples / wide * wide;
  sum_runs<Ops, registers>(terms, runs, bias, 0, wide_end, first_out, second_out);
  sum_runs<Ops, 1>(terms, runs, bias, wide_end, samples, first_out, second_out);
}

// Two rows' sums, Ops::pair_registers registers at a time: every element
// loaded feeds a multiply-add of each row whose window holds its source row.
// The order of the terms, their runs and the bias are worked out again only
// where the weights changed.
template <class Ops>
void sum_quad_pairs(const TermPairs& pairs, std::ptrdiff_t samples, std::int32_t* first_out,
                    std::int32_t* second_out) {
  const int count = pairs.first_only + pairs.both + pairs.second_only;
  TermPlan& plan = *pairs.plan;
  // The runs of each kind, then the bias.
  int* const runs = plan.numbers.data();
  static_assert(3 * max_run + 2 <= std::tuple_size_v<decltype(plan.numbers)>);
  if (!plan.same_weights) {
    const int kinds[] = {0, pairs.first_only, pairs.first_only + pairs.both, count};
    for (int k = 0; k < 3; ++k) {
      std::uint16_t* const order = plan.order.data() + kinds[k];
      plan_runs(pairs.terms + kinds[k], kinds[k + 1] - kinds[k], order, runs + k * max_run, plan);
      for (int j = 0; j < kinds[k + 1] - kinds[k]; ++j)
        order[j] = static_cast<std::uint16_t>(order[j] + kinds[k]);
    }
    const std::array<std::int32_t, 2> bias = bias_sums(pairs.terms, count);
    runs[3 * max_run] = bias[0];
    runs[3 * max_run + 1] = bias[1];
  }
  for (std::size_t j = 0; j < static_cast<std::size_t>(count); ++j)
    plan.terms[j] = pairs.terms[plan.order[j]];
  sum_all_runs<Ops, Ops::pair_registers>(plan.terms.data(), runs,
                                         {runs[3 * max_run], runs[3 * max_run + 1]}, samples,
                                         first_out, second_out);
}
