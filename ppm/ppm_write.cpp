// The writer formats samples from a table of their decimal texts into one
// large buffer and hands it to the kernel in big writes. The text goes to a
// temporary file in the destination's directory, renamed over the destination
// only when every byte was written and the file closed, so a full disk or an
// I/O error never leaves a truncated picture behind.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "ppm.h"

namespace {

constexpr std::size_t max_buffer_bytes = 1 << 20;
constexpr std::size_t max_pixel_text = 3 * 4;  // "255 " three times

// The most text a rows x cols picture can take: the header lines (and the
// terminating NUL of their formatting), every sample at its widest and a
// newline per row. A small picture needs no more buffer than that.
constexpr std::size_t max_text_bytes(int rows, int cols) {
  constexpr std::size_t header = sizeof "P3\n-2147483648 -2147483648\n255\n";
  return header + static_cast<std::size_t>(rows) *
                      (pixel_bytes(1, cols) / samples_per_pixel * max_pixel_text + 1);
}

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
  const std::size_t buffer_bytes = std::min(max_buffer_bytes, max_text_bytes(rows, cols));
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

// Where the picture goes and what is there now.
struct Destination {
  std::string path;  // the file itself: a symbolic link's final target
  bool exists = false;
  struct stat info {};  // when it exists
};

// Follows a symbolic link at `path` to the file it names, so that the link
// stays and its target gets the picture; a link to a device or a pipe (such
// as /dev/stdout, which names no file) is opened through the link. False when
// the link leads nowhere or `path` can't be looked at.
bool find_destination(const char* path, Destination& destination) {
  destination.path = path;
  struct stat info {};
  if (lstat(path, &info) != 0) return errno == ENOENT;
  if (S_ISLNK(info.st_mode)) {
    if (stat(path, &info) != 0) return false;
    if (S_ISREG(info.st_mode)) {
      const std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path, nullptr),
                                                                 &std::free);
      if (!resolved) return false;
      destination.path = resolved.get();
    }
  }
  destination.exists = true;
  destination.info = info;
  return true;
}

// Opening an existing file for writing, without truncating it, asks the
// system whether create-or-truncate would be allowed to change it.
bool may_write(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  close(fd);
  return true;
}

// A new file beside the destination, removed again unless it was renamed
// into place.
struct TempFile {
  std::string path;
  int fd = -1;
  bool placed = false;

  TempFile() = default;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() {
    if (fd >= 0) close(fd);
    if (!path.empty() && !placed) unlink(path.c_str());
  }
};

// Creates the temporary file with the permissions a plain create would give.
bool create_temp_beside(const std::string& path, TempFile& temp) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = path + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
    temp.fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (temp.fd >= 0) {
      temp.path = std::move(name);
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

// The picture in a temporary file that replaces the destination once it is
// complete; an existing file's owner and permission bits carry over.
bool replace_file(const Destination& destination, RowTable raster, int rows, int cols) {
  TempFile temp;
  if (!create_temp_beside(destination.path, temp)) return false;
  if (destination.exists) {
    const struct stat& old = destination.info;
    // Only the superuser may give a file away; anyone else keeps the new
    // file as theirs, as they would after writing a copy.
    if ((old.st_uid != geteuid() || old.st_gid != getegid()) &&
        fchown(temp.fd, old.st_uid, old.st_gid) != 0 && errno != EPERM)
      return false;
    if (fchmod(temp.fd, old.st_mode & 07777) != 0) return false;
  }
  if (!write_picture(temp.fd, raster, rows, cols)) return false;
  const int fd = temp.fd;
  temp.fd = -1;
  if (close(fd) != 0 || std::rename(temp.path.c_str(), destination.path.c_str()) != 0) return false;
  temp.placed = true;
  return true;
}

// A device or a pipe is written as it is: there is nothing to replace.
bool write_in_place(const Destination& destination, RowTable raster, int rows, int cols) {
  const int fd = open(destination.path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return false;
  const bool written = write_picture(fd, raster, rows, cols);
  return close(fd) == 0 && written;
}

bool write_ppm_file(const char* path, RowTable raster, int rows, int cols) {
  Destination destination;
  if (!find_destination(path, destination)) return false;
  if (!destination.exists) return replace_file(destination, raster, rows, cols);
  if (S_ISDIR(destination.info.st_mode)) return false;
  if (!S_ISREG(destination.info.st_mode)) return write_in_place(destination, raster, rows, cols);
  return may_write(destination.path) && replace_file(destination, raster, rows, cols);
}

}  // namespace

int escribe_ppm(const char* path, RowTable raster, int rows, int cols) {
  try {
    return write_ppm_file(path, raster, rows, cols) ? ppm_ok : ppm_cannot_open;
  } catch (const std::bad_alloc&) {
    // The buffer or a file name; the temporary file is gone by now.
    return ppm_cannot_open;
  }
}
