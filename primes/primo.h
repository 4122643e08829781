#pragma once

#include <cstdint>

// Trial-division prime test: 1 when x is prime, 0 otherwise.
int primo(std::uint64_t x);

// How many integers in [1, bound] primo accepts.
std::uint64_t count_primes(std::uint64_t bound);
