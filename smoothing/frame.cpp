#include <cstring>
#include <new>

#include "frame.h"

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

int run_passes(int passes, int radius, RowTable src, RowTable dst, int rows, int cols,
               PassBody compute_pass) {
  if (radius < 0 || radius > max_radius) return filtro_no_memory;
  WeightKernel kernel = make_kernel(radius);
  if (kernel == nullptr) return filtro_no_memory;

  const PassFrame frame{src, dst, kernel, radius, rows, cols};
  const std::size_t picture_bytes = rows > 0 && cols > 0 ? pixel_bytes(rows, cols) : 0;
  for (int pass = 0; pass < passes; ++pass) {
    if (picture_bytes == 0) continue;  // an empty picture enters no region
    compute_pass(frame);
    if (pass + 1 < passes) std::memcpy(src[0], dst[0], picture_bytes);
  }

  free_kernel(kernel);
  return filtro_ok;
}
