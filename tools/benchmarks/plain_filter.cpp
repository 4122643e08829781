#include "plain_filter.h"

#include <omp.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Plain {
  const int* const* kernel;
  RowTable src;
  RowTable dst;
  int radius;
  int rows;
  int cols;
};

// Window cell (k, j) of output pixel (y, x).
inline void add_cell(const Plain& f, int y, int x, int k, int j, int& weight, int& red, int& green,
                     int& blue) {
  const int w = f.kernel[k - y + f.radius][j - x + f.radius];
  const Sample* pixel = f.src[k] + 3 * j;
  weight += w;
  red += w * pixel[0];
  green += w * pixel[1];
  blue += w * pixel[2];
}

inline void store(const Plain& f, int y, int x, int weight, int red, int green, int blue) {
  Sample* pixel = f.dst[y] + 3 * x;
  pixel[0] = static_cast<Sample>(red / weight);
  pixel[1] = static_cast<Sample>(green / weight);
  pixel[2] = static_cast<Sample>(blue / weight);
}

// This thread's iterations [begin, end) of a loop of n.
struct Share {
  int begin;
  int end;
};

Share my_share(int n) {
  const int threads = omp_get_num_threads();
  const int block = (n + threads - 1) / threads;
  const int begin = omp_get_thread_num() * block;
  return {begin, std::min(begin + block, n)};
}

void smooth_pixel(const Plain& f, int y, int x) {
  int weight = 0, red = 0, green = 0, blue = 0;
  for (int k = std::max(y - f.radius, 0); k <= std::min(y + f.radius, f.rows - 1); ++k)
    for (int j = std::max(x - f.radius, 0); j <= std::min(x + f.radius, f.cols - 1); ++j)
      add_cell(f, y, x, k, j, weight, red, green, blue);
  store(f, y, x, weight, red, green, blue);
}

// The kernel, the passes and the copy-back between them, around one pass.
template <typename Pass>
int run_plain(int passes, int radius, RowTable src, RowTable dst, int rows, int cols, Pass pass) {
  const int side = 2 * radius + 1;
  std::vector<int> weights(static_cast<std::size_t>(side) * side);
  std::vector<const int*> kernel(static_cast<std::size_t>(side));
  for (int dy = -radius; dy <= radius; ++dy) {
    kernel[dy + radius] = &weights[static_cast<std::size_t>(dy + radius) * side];
    for (int dx = -radius; dx <= radius; ++dx) {
      const int a = radius - std::abs(dy);
      const int b = radius - std::abs(dx);
      weights[static_cast<std::size_t>(dy + radius) * side + dx + radius] = a * a + b * b + 1;
    }
  }
  const Plain f{kernel.data(), src, dst, radius, rows, cols};
  for (int p = 0; p < passes; ++p) {
    pass(f);
    if (p + 1 < passes) std::memcpy(src[0], dst[0], static_cast<std::size_t>(rows) * cols * 3);
  }
  return 0;
}

}  // namespace

int plain_loop_nest(int passes, int radius, RowTable src, RowTable dst, int rows, int cols) {
  return run_plain(passes, radius, src, dst, rows, cols, [](const Plain& f) {
    for (int y = 0; y < f.rows; ++y)
      for (int x = 0; x < f.cols; ++x) smooth_pixel(f, y, x);
  });
}

int plain_window_columns(int passes, int radius, RowTable src, RowTable dst, int rows, int cols) {
  return run_plain(passes, radius, src, dst, rows, cols, [](const Plain& f) {
    for (int y = 0; y < f.rows; ++y)
      for (int x = 0; x < f.cols; ++x) {
        int weight = 0, red = 0, green = 0, blue = 0;
        for (int k = std::max(y - f.radius, 0); k <= std::min(y + f.radius, f.rows - 1); ++k) {
          const int first = std::max(x - f.radius, 0);
          const int last = std::min(x + f.radius, f.cols - 1);
#pragma omp parallel
          {
            const Share mine = my_share(last - first + 1);
            int w = 0, r = 0, g = 0, b = 0;
            for (int j = first + mine.begin; j < first + mine.end; ++j)
              add_cell(f, y, x, k, j, w, r, g, b);
#pragma omp critical
            {
              weight += w;
              red += r;
              green += g;
              blue += b;
            }
          }
        }
        store(f, y, x, weight, red, green, blue);
      }
  });
}

int plain_window_rows(int passes, int radius, RowTable src, RowTable dst, int rows, int cols) {
  return run_plain(passes, radius, src, dst, rows, cols, [](const Plain& f) {
    for (int y = 0; y < f.rows; ++y)
      for (int x = 0; x < f.cols; ++x) {
        int weight = 0, red = 0, green = 0, blue = 0;
        const int first = std::max(y - f.radius, 0);
        const int last = std::min(y + f.radius, f.rows - 1);
#pragma omp parallel
        {
          const Share mine = my_share(last - first + 1);
          int w = 0, r = 0, g = 0, b = 0;
          for (int k = first + mine.begin; k < first + mine.end; ++k)
            for (int j = std::max(x - f.radius, 0); j <= std::min(x + f.radius, f.cols - 1); ++j)
              add_cell(f, y, x, k, j, w, r, g, b);
#pragma omp critical
          {
            weight += w;
            red += r;
            green += g;
            blue += b;
          }
        }
        store(f, y, x, weight, red, green, blue);
      }
  });
}

int plain_output_columns(int passes, int radius, RowTable src, RowTable dst, int rows, int cols) {
  return run_plain(passes, radius, src, dst, rows, cols, [](const Plain& f) {
    for (int y = 0; y < f.rows; ++y) {
#pragma omp parallel
      {
        const Share mine = my_share(f.cols);
        for (int x = mine.begin; x < mine.end; ++x) smooth_pixel(f, y, x);
      }
    }
  });
}

int plain_output_rows(int passes, int radius, RowTable src, RowTable dst, int rows, int cols) {
  return run_plain(passes, radius, src, dst, rows, cols, [](const Plain& f) {
#pragma omp parallel
    {
      const Share mine = my_share(f.rows);
      for (int y = mine.begin; y < mine.end; ++y)
        for (int x = 0; x < f.cols; ++x) smooth_pixel(f, y, x);
    }
  });
}
