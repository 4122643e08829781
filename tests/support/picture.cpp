#include "picture.h"

#include <cstring>
#include <random>
#include <sstream>

Picture random_picture(int rows, int cols, unsigned seed) {
  Picture picture{rows, cols, std::vector<Sample>(pixel_bytes(rows, cols))};
  std::mt19937 generator(seed);
  std::uniform_int_distribution<int> sample(0, 255);
  for (Sample& s : picture.samples) s = static_cast<Sample>(sample(generator));
  return picture;
}

RowTable to_raster(const Picture& picture) {
  RowTable raster = make_raster(picture.rows, picture.cols);
  if (raster != nullptr && !picture.samples.empty())
    std::memcpy(raster[0], picture.samples.data(), picture.samples.size());
  return raster;
}

Picture from_raster(const Sample* const* raster, int rows, int cols) {
  Picture picture{rows, cols, std::vector<Sample>(pixel_bytes(rows, cols))};
  if (!picture.samples.empty())
    std::memcpy(picture.samples.data(), raster[0], picture.samples.size());
  return picture;
}

std::string p3_text(const Picture& picture) {
  std::ostringstream text;
  text << "P3\n" << picture.cols << ' ' << picture.rows << "\n255\n";
  for (int y = 0; y < picture.rows; ++y) {
    for (int i = 0; i < picture.cols * 3; ++i)
      text << static_cast<int>(picture.samples[static_cast<std::size_t>(y) * picture.cols * 3 + i]) << ' ';
    text << '\n';
  }
  return text.str();
}
