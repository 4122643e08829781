// Pictures for the tests: plain sample vectors, random content, and the P3
// text that describes a picture.
#pragma once

#include <string>
#include <vector>

#include "raster.h"

struct Picture {
  int rows = 0;
  int cols = 0;
  std::vector<Sample> samples;  // row after row, three samples per pixel

  bool operator==(const Picture&) const = default;
};

Picture random_picture(int rows, int cols, unsigned seed);

// A raster holding a copy of the picture.
RowTable to_raster(const Picture& picture);
Picture from_raster(const Sample* const* raster, int rows, int cols);

// The picture as plain P3 text, maximum value 255.
std::string p3_text(const Picture& picture);
