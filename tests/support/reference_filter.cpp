#include "reference_filter.h"

#include <algorithm>
#include <cstdlib>

Picture reference_smooth(const Picture& input, int passes, int radius, Picture* last_input) {
  Picture src = input;
  Picture dst = input;
  const int rows = input.rows;
  const int cols = input.cols;
  auto at = [cols](Picture& p, int y, int x, int s) -> Sample& {
    return p.samples[(static_cast<std::size_t>(y) * cols + x) * 3 + s];
  };
  for (int pass = 0; pass < passes; ++pass) {
    if (pass > 0) src = dst;
    for (int y = 0; y < rows; ++y) {
      for (int x = 0; x < cols; ++x) {
        long long weight_sum = 0;
        long long channel_sum[3] = {0, 0, 0};
        for (int k = std::max(y - radius, 0); k <= std::min(y + radius, rows - 1); ++k) {
          for (int c = std::max(x - radius, 0); c <= std::min(x + radius, cols - 1); ++c) {
            const int a = radius - std::abs(k - y);
            const int b = radius - std::abs(c - x);
            const int w = a * a + b * b + 1;
            weight_sum += w;
            for (int s = 0; s < 3; ++s) channel_sum[s] += w * at(src, k, c, s);
          }
        }
        for (int s = 0; s < 3; ++s)
          at(dst, y, x, s) = static_cast<Sample>(channel_sum[s] / weight_sum);
      }
    }
  }
  if (last_input != nullptr) *last_input = src;
  return passes > 0 ? dst : input;
}
