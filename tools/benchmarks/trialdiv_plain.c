/* Reference build of the trial-division counter in plain C, for timing trialdiv against. */
#include <math.h>
#include <omp.h>
#include <stdint.h>
#include <stdio.h>

static int primo(uint64_t x)
{
    int flag = ((x & 1) != 0 && x != 1) || x == 2;
    if (flag == 0)
        return 0;
    uint64_t limit = (uint64_t)sqrt((double)x);
    for (uint64_t d = 3; flag == 1 && d <= limit; d += 2)
        if (x % d == 0)
            flag = 0;
    return flag;
}

int main(void)
{
    const uint64_t bound = 100000000;
    uint64_t count = 1; /* the number 2 */

    double start = omp_get_wtime();
    for (uint64_t x = 3; x <= bound; x += 2)
        if (primo(x))
            count++;
    double end = omp_get_wtime();

    printf("Tiempo de ejecución: %f\n", end - start);
    printf("Entre el 1 y el %llu hay %llu numeros primos.\n",
           (unsigned long long)bound, (unsigned long long)count);
    return 0;
}
