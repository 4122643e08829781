// Writes a deterministic test picture as a plain-text PPM file: smooth colour
// gradients, hard-edged shapes and fine texture, so that every effect of the
// smoothing filter is visible. Usage: make-picture WIDTH HEIGHT OUTPUT.
//
// make-picture --check FILE tells whether the smoothing programs would accept
// FILE, by their own reader: it prints "WIDTH HEIGHT" and exits 0, or prints
// why not and exits 1.
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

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
      Sample* pixel = picture[y] + std::ptrdiff_t{samples_per_pixel} * x;
      pixel[0] = clamp(r + grain);
      pixel[1] = clamp(g + grain);
      pixel[2] = clamp(b - grain);
    }
  }
}

// A whole positive decimal number that fits in an int: digits only, nothing
// before or after them.
bool parse_dimension(std::string_view text, int* value) {
  if (text.empty() || text.front() < '0' || text.front() > '9') return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return error == std::errc{} && end == text.data() + text.size() && *value > 0;
}

int check_picture(const char* path) {
  RowTable raster = nullptr;
  int rows = 0;
  int cols = 0;
  const int read = lee_ppm(path, &raster, &rows, &cols);
  if (read == ppm_ok) {
    free_raster(raster);
    std::printf("%d %d\n", cols, rows);
    return 0;
  }
  if (read == ppm_cannot_open) {
    std::printf("%s: cannot open it: %s\n", path, std::strerror(errno));
  } else if (read == ppm_malformed) {
    std::printf("%s: not one complete plain-text (P3) PPM picture\n", path);
  } else if (lee_cabecera_ppm(path, &rows, &cols) == ppm_ok && !fits_pixel_limit(rows, cols)) {
    std::printf("%s: %d x %d pixels is over the limit of %d pixels\n", path, cols, rows, INT32_MAX);
  } else {
    std::printf("%s: out of memory\n", path);
  }
  return 1;
}

int make_picture(const char* width, const char* height, const char* path) {
  int cols = 0;
  int rows = 0;
  if (!parse_dimension(width, &cols) || !parse_dimension(height, &rows)) {
    std::printf("make-picture: width and height must be whole positive decimal numbers\n");
    return 2;
  }
  if (!fits_pixel_limit(rows, cols)) {
    std::printf("make-picture: %d x %d pixels is over the limit of %d pixels\n", cols, rows,
                INT32_MAX);
    return 2;
  }
  RasterHandle picture(make_raster(rows, cols));
  if (picture.table == nullptr) {
    std::printf("make-picture: out of memory\n");
    return 1;
  }
  paint(picture.table, rows, cols);
  if (escribe_ppm(path, picture.table, rows, cols) != 0) {
    std::printf("make-picture: cannot write %s\n", path);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "--check") return check_picture(argv[2]);
  if (argc == 4) return make_picture(argv[1], argv[2], argv[3]);
  std::printf("usage: make-picture WIDTH HEIGHT OUTPUT\n       make-picture --check FILE\n");
  return 2;
}
