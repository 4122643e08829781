#include "primo.h"

#include <cmath>

int primo(std::uint64_t x) {
  // 1 is odd but not prime; every other odd number and 2 go on to the divisor loop.
  int flag = ((x & 1) != 0 && x != 1) || x == 2;
  if (flag == 0) {
    return 0;
  }
  // Computed once per candidate so the loop condition is a plain integer compare.
  const auto limit = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(x)));
  for (std::uint64_t d = 3; flag == 1 && d <= limit; d += 2) {
    if (x % d == 0) {
      flag = 0;
    }
  }
  return flag;
}

std::uint64_t count_primes(std::uint64_t bound) {
  // 2 is the only even prime, so it is counted up front and only odd candidates are tested.
  std::uint64_t count = bound >= 2 ? 1 : 0;
  for (std::uint64_t x = 3; x <= bound; x += 2) {
    if (primo(x) != 0) {
      ++count;
    }
  }
  return count;
}
