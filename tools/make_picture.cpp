// Writes a deterministic test picture as a plain-text PPM file: smooth colour
// gradients, hard-edged shapes and fine texture, so that every effect of the
// smoothing filter is visible. Usage: make-picture WIDTH HEIGHT OUTPUT.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "ppm.h"

namespace {

// A fixed hash of the pixel position: noise that is the same on every run.
std::uint32_t hash(std::uint32_t x, std::uint32_t y) {
  std::uint32_t h = x * 0x9E3779B1u ^ (y + 0x7F4A7C15u) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return h;
}

Sample clamp(int v) { return static_cast<Sample>(v < 0 ? 0 : v > 255 ? 255 : v); }

void paint(RowTable picture, int rows, int cols) {
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < cols; ++x) {
      const double u = cols > 1 ? static_cast<double>(x) / (cols - 1) : 0.0;
      const double v = rows > 1 ? static_cast<double>(y) / (rows - 1) : 0.0;
      // Background: diagonal gradients per channel.
      int r = static_cast<int>(255 * u);
      int g = static_cast<int>(255 * v);
      int b = static_cast<int>(255 * (1 - u) * (1 - v));
      // A hard-edged disc in the left half.
      const double du = u - 0.3;
      const double dv = v - 0.45;
      if (du * du + dv * dv < 0.05) r = 250, g = 230, b = 40;
      // A dark bar with sharp vertical edges.
      if (u > 0.6 && u < 0.7) r /= 4, g /= 4, b /= 4;
      // Fine checkerboard texture in the lower right quarter.
      if (u > 0.5 && v > 0.6 && ((x / 2 + y / 2) % 2 == 0)) r = 255 - r, g = 255 - g, b = 255 - b;
      // Stripes one pixel wide along the top.
      if (v < 0.15 && x % 3 == 0) r = g = b = 0;
      // Grain everywhere.
      const int grain = static_cast<int>(hash(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)) % 41) - 20;
      Sample* pixel = picture[y] + samples_per_pixel * x;
      pixel[0] = clamp(r + grain);
      pixel[1] = clamp(g + grain);
      pixel[2] = clamp(b - grain);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::printf("usage: make-picture WIDTH HEIGHT OUTPUT\n");
    return 2;
  }
  const int cols = std::atoi(argv[1]);
  const int rows = std::atoi(argv[2]);
  if (cols <= 0 || rows <= 0 || !fits_pixel_limit(rows, cols)) {
    std::printf("make-picture: width and height must be positive\n");
    return 2;
  }
  RasterHandle picture(make_raster(rows, cols));
  if (picture.table == nullptr) {
    std::printf("make-picture: out of memory\n");
    return 1;
  }
  paint(picture.table, rows, cols);
  if (escribe_ppm(argv[3], picture.table, rows, cols) != 0) {
    std::printf("make-picture: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
