#include <omp.h>

#include <cstdint>
#include <cstdio>

#include "primo.h"

int main() {
  constexpr std::uint64_t bound = 100000000;

  const double start = omp_get_wtime();
  const std::uint64_t count = count_primes(bound);
  const double end = omp_get_wtime();

  std::printf("Tiempo de ejecución: %f\n", end - start);
  std::printf("Entre el 1 y el %llu hay %llu numeros primos.\n",
              static_cast<unsigned long long>(bound), static_cast<unsigned long long>(count));
  return 0;
}
