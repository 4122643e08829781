#include <gtest/gtest.h>

#include <cstdint>

#include "primo.h"

namespace {

struct Case {
  std::uint64_t input;
  std::uint64_t expected;
};

TEST(Primo, AcceptsExactlyThePrimes) {
  constexpr std::uint64_t large_prime = 1000000000039;  // above 2^32, so 64-bit remainders matter
  constexpr std::uint64_t prime_below_million = 999983;
  const Case cases[] = {
      {0, 0},                                          // even, rejected before any root
      {1, 0},                                          // not a prime
      {2, 1},                                          // the one even prime
      {3, 1},                                          // limit 1: no divisor tried
      {4, 0},                                          // even
      {9, 0},                                          // the limit itself is tried
      {15, 0},                                         // first divisor below the root
      {25, 0},                                         // 3 leaves a remainder, 5 divides
      {49, 0},                                         // fails at 7 = its root
      {large_prime, 1},                                // every odd divisor up to the root
      {prime_below_million * prime_below_million, 0},  // only the last divisor hits
  };
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<std::uint64_t>(primo(c.input)), c.expected) << "primo(" << c.input << ")";
  }
}

TEST(CountPrimes, MatchesKnownPrimeCounts) {
  const Case cases[] = {
      {0, 0}, {1, 0}, {2, 1}, {3, 2}, {100, 25}, {10000, 1229}, {1000000, 78498},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(count_primes(c.input), c.expected) << "count_primes(" << c.input << ")";
  }
}

}  // namespace
