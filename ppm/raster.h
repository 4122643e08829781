// An RGB picture of 8-bit samples: a table of row starts over one contiguous
// block of rows x cols x 3 bytes, row after row, three samples per pixel.
// A raster travels as its row table; rows and cols go alongside it.
#pragma once

#include <cstddef>
#include <cstdint>

using Sample = std::uint8_t;
using RowTable = Sample**;

inline constexpr int samples_per_pixel = 3;

// Bytes in the pixel block of a rows x cols raster.
constexpr std::size_t pixel_bytes(int rows, int cols) {
  return static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols) * samples_per_pixel;
}

// True when rows x cols pixels fit in a signed 32-bit count, the limit of the
// smoothing passes.
constexpr bool fits_pixel_limit(int rows, int cols) {
  return rows >= 0 && cols >= 0 &&
         static_cast<std::int64_t>(rows) * cols <= INT32_MAX;
}

// Allocates the row table, then the pixel block (its samples unset), and links
// the rows. Returns nullptr when either allocation fails.
RowTable make_raster(int rows, int cols);

// Releases the pixel block (through entry 0), then the row table.
void free_raster(RowTable raster);

// Owns a raster for a scope.
struct RasterHandle {
  RowTable table = nullptr;
  RasterHandle() = default;
  explicit RasterHandle(RowTable owned) : table(owned) {}
  RasterHandle(const RasterHandle&) = delete;
  RasterHandle& operator=(const RasterHandle&) = delete;
  ~RasterHandle() { free_raster(table); }
};
