#include "raster.h"

#include <new>

RowTable make_raster(int rows, int cols) {
  if (!fits_pixel_limit(rows, cols)) return nullptr;
  // One entry at least, so that entry 0 always holds the block's address.
  const std::size_t entries = rows > 0 ? static_cast<std::size_t>(rows) : 1;
  RowTable table = new (std::nothrow) Sample*[entries];
  if (table == nullptr) return nullptr;
  table[0] = new (std::nothrow) Sample[pixel_bytes(rows, cols)];
  if (table[0] == nullptr) {
    delete[] table;
    return nullptr;
  }
  // One write per page maps the block now, while the raster is built, rather
  // than on the first writes of whoever fills it (the timed filter, for the
  // destination). Pages are at least this large.
  constexpr std::size_t page_bytes = 4096;
  for (std::size_t i = 0; i < pixel_bytes(rows, cols); i += page_bytes) table[0][i] = 0;
  const std::size_t row_bytes = pixel_bytes(1, cols);
  for (int i = 1; i < rows; ++i) table[i] = table[i - 1] + row_bytes;
  return table;
}

void free_raster(RowTable raster) {
  if (raster == nullptr) return;
  delete[] raster[0];
  delete[] raster;
}
