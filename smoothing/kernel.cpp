#include "kernel.h"

#include <cstddef>
#include <new>

WeightKernel make_kernel(int radius) {
  const int side = 2 * radius + 1;
  WeightKernel kernel = new (std::nothrow) std::int32_t*[side];
  if (kernel == nullptr) return nullptr;
  kernel[0] = new (std::nothrow) std::int32_t[static_cast<std::size_t>(side) * side];
  if (kernel[0] == nullptr) {
    delete[] kernel;
    return nullptr;
  }
  for (int i = 1; i < side; ++i) kernel[i] = kernel[i - 1] + side;
  for (int dy = -radius; dy <= radius; ++dy) {
    for (int dx = -radius; dx <= radius; ++dx) {
      const int row_part = radius - (dy < 0 ? -dy : dy);
      const int col_part = radius - (dx < 0 ? -dx : dx);
      kernel[radius + dy][radius + dx] = row_part * row_part + col_part * col_part + 1;
    }
  }
  return kernel;
}

void free_kernel(WeightKernel kernel) {
  if (kernel == nullptr) return;
  delete[] kernel[0];
  delete[] kernel;
}
