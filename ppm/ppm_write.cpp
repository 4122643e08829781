// The writer formats samples from a table of their decimal texts into one
// large buffer and hands it to the kernel in big writes. The text goes to a
// temporary file in the destination's directory, renamed over the destination
// only when every byte was written and the file closed, so a full disk or an
// I/O error never leaves a truncated picture behind.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "ppm.h"

namespace {

constexpr std::size_t buffer_bytes = 1 << 20;
constexpr std::size_t max_pixel_text = 3 * 4;  // "255 " three times

// "0 " to "255 ": each sample's text with its trailing space, and its length.
struct SampleText {
  std::array<char, 4> text;
  unsigned char length;
};

constexpr std::array<SampleText, 256> make_sample_texts() {
  std::array<SampleText, 256> table{};
  for (int v = 0; v < 256; ++v) {
    SampleText& entry = table[v];
    int n = 0;
    if (v >= 100) entry.text[n++] = static_cast<char>('0' + v / 100);
    if (v >= 10) entry.text[n++] = static_cast<char>('0' + v / 10 % 10);
    entry.text[n++] = static_cast<char>('0' + v % 10);
    entry.text[n++] = ' ';
    entry.length = static_cast<unsigned char>(n);
  }
  return table;
}

constexpr std::array<SampleText, 256> sample_texts = make_sample_texts();

bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t done = write(fd, data, size);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    data += done;
    size -= static_cast<std::size_t>(done);
  }
  return true;
}

bool write_picture(int fd, RowTable raster, int rows, int cols) {
  const auto buffer = std::make_unique<char[]>(buffer_bytes);
  char* const begin = buffer.get();
  char* out = begin + std::snprintf(begin, buffer_bytes, "P3\n%d %d\n255\n", cols, rows);
  const std::size_t row_samples = pixel_bytes(1, cols);
  for (int y = 0; y < rows; ++y) {
    const Sample* row = raster[y];
    for (std::size_t i = 0; i < row_samples; i += samples_per_pixel) {
      if (static_cast<std::size_t>(out - begin) > buffer_bytes - max_pixel_text - 1) {
        if (!write_all(fd, begin, static_cast<std::size_t>(out - begin))) return false;
        out = begin;
      }
      for (int s = 0; s < samples_per_pixel; ++s) {
        const SampleText& entry = sample_texts[row[i + s]];
        std::memcpy(out, entry.text.data(), 4);
        out += entry.length;
      }
    }
    *out++ = '\n';
  }
  return write_all(fd, begin, static_cast<std::size_t>(out - begin));
}

// Creates a new file beside `path` with the permissions a plain create would
// give; stores its name in `temp_path`.
int create_temp_beside(const std::string& path, std::string& temp_path) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp_path = path + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
    const int fd = open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

int escribe_ppm(const char* path, RowTable raster, int rows, int cols) {
  std::string temp_path;
  const int fd = create_temp_beside(path, temp_path);
  if (fd < 0) return ppm_cannot_open;
  const bool written = write_picture(fd, raster, rows, cols);
  const bool closed = close(fd) == 0;
  if (!written || !closed || std::rename(temp_path.c_str(), path) != 0) {
    unlink(temp_path.c_str());
    return ppm_cannot_open;
  }
  return ppm_ok;
}
