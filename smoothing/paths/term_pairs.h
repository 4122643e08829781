// The sums of two output rows at once for the x86 16-bit paths, whatever
// their vector width: every element loaded feeds a multiply-add of each row
// whose window holds its source row, so a window row costs half a load per
// multiply-add where it is shared. Included by sources compiled for different
// instruction sets: the templates take the source's own vector operations, a
// type of the source's unnamed namespace, so that each source's code is its
// own and the linker can't take one source's for another's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "window_paths.h"

// Ops: `Vector`, `lanes` sums of 32 bits in one; `wide` registers of sums per
// row at a time, `narrow` for the rest; zero(), load(at), broadcast(weight),
// multiply_add(sum, element, weights), store(out, sums).
template <class Ops, int registers, bool first, bool second>
void add_term_pairs(const TapTermPair* term, const TapTermPair* end, std::ptrdiff_t i,
                    typename Ops::Vector (&first_sums)[registers],
                    typename Ops::Vector (&second_sums)[registers]) {
  for (; term != end; ++term) {
    const std::uint8_t* at = term->at + 4 * i;
    const typename Ops::Vector first_weights = Ops::broadcast(term->first);
    const typename Ops::Vector second_weights = Ops::broadcast(term->second);
    for (int r = 0; r < registers; ++r) {
      typename Ops::Vector element = Ops::load(at + 4 * Ops::lanes * r);
      // In a register for both rows: the compiler would otherwise fold the
      // load into each multiply-add, loading it twice.
      asm("" : "+x"(element));
      if constexpr (first) first_sums[r] = Ops::multiply_add(first_sums[r], element, first_weights);
      if constexpr (second)
        second_sums[r] = Ops::multiply_add(second_sums[r], element, second_weights);
    }
  }
}

// The sums of both rows for samples [begin, end), `registers` x lanes at a
// time.
template <class Ops, int registers>
void sum_term_pairs_over(const TermPairs& terms, std::ptrdiff_t begin, std::ptrdiff_t end,
                         std::int32_t* first_out, std::int32_t* second_out) {
  const TapTermPair* const first_only = terms.terms;
  const TapTermPair* const both = first_only + terms.first_only;
  const TapTermPair* const second_only = both + terms.both;
  const TapTermPair* const last = second_only + terms.second_only;
  for (std::ptrdiff_t i = begin; i < end; i += Ops::lanes * registers) {
    typename Ops::Vector first_sums[registers], second_sums[registers];
    for (int r = 0; r < registers; ++r) first_sums[r] = second_sums[r] = Ops::zero();
    add_term_pairs<Ops, registers, true, false>(first_only, both, i, first_sums, second_sums);
    add_term_pairs<Ops, registers, true, true>(both, second_only, i, first_sums, second_sums);
    add_term_pairs<Ops, registers, false, true>(second_only, last, i, first_sums, second_sums);
    for (int r = 0; r < registers; ++r) {
      Ops::store(first_out + i + Ops::lanes * r, first_sums[r]);
      Ops::store(second_out + i + Ops::lanes * r, second_sums[r]);
    }
  }
}

// `samples`, a multiple of the path's chunk, wide registers at a time, then
// the rest narrow ones at a time.
template <class Ops>
void sum_term_pairs(const TermPairs& terms, std::ptrdiff_t samples, std::int32_t* first_out,
                    std::int32_t* second_out) {
  constexpr std::ptrdiff_t wide = Ops::lanes * Ops::wide;
  const std::ptrdiff_t wide_end = samples / wide * wide;
  sum_term_pairs_over<Ops, Ops::wide>(terms, 0, wide_end, first_out, second_out);
  sum_term_pairs_over<Ops, Ops::narrow>(terms, wide_end, samples, first_out, second_out);
}
