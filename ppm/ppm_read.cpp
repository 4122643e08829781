// The reader streams the file through one fixed block and parses numbers by
// hand: a picture's text is several times larger than its pixels and is never
// held in memory whole. The byte after the block's data is a sentinel that is
// neither whitespace nor a digit, so scans stop at the end of the data without
// a bounds test per character.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <new>
#include <string_view>

#include "ppm.h"

namespace {

constexpr std::size_t block_bytes = 1 << 16;
constexpr char sentinel = '\0';

// A read-only file descriptor with a block of look-ahead.
struct TextInput {
  int fd = -1;
  std::unique_ptr<char[]> block;
  const char* next = nullptr;  // first unread byte of the block
  const char* end = nullptr;   // one past the last byte read into the block: the sentinel
  std::uint64_t consumed = 0;  // bytes of the file before `next`
  bool failed = false;         // a read error, as opposed to the end of the file

  TextInput() = default;
  TextInput(const TextInput&) = delete;
  TextInput& operator=(const TextInput&) = delete;
  ~TextInput() {
    if (fd >= 0) close(fd);
  }
};

// Loads the next block once the current one is used up. False at the end of
// the file or on a read error.
bool refill(TextInput& in) {
  in.consumed += static_cast<std::uint64_t>(in.end - in.block.get());
  for (;;) {
    const ssize_t got = read(in.fd, in.block.get(), block_bytes);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) in.failed = true;
    const std::size_t kept = got > 0 ? static_cast<std::size_t>(got) : 0;
    in.next = in.block.get();
    in.end = in.next + kept;
    in.block[kept] = sentinel;
    return kept > 0;
  }
}

// Bytes of the file read so far.
std::uint64_t offset(const TextInput& in) {
  return in.consumed + static_cast<std::uint64_t>(in.next - in.block.get());
}

enum CharClass : std::uint8_t { other, space, digit };

constexpr std::array<CharClass, 256> make_char_classes() {
  std::array<CharClass, 256> classes{};
  for (const char c : {' ', '\n', '\t', '\r', '\v', '\f'})
    classes[static_cast<unsigned char>(c)] = space;
  for (char c = '0'; c <= '9'; ++c) classes[static_cast<unsigned char>(c)] = digit;
  return classes;
}

constexpr std::array<CharClass, 256> char_classes = make_char_classes();

constexpr bool is_space(char c) { return char_classes[static_cast<unsigned char>(c)] == space; }
constexpr bool is_digit(char c) { return char_classes[static_cast<unsigned char>(c)] == digit; }

// Skips whitespace; false when the file ends first.
bool skip_space(TextInput& in) {
  for (;;) {
    while (is_space(*in.next)) ++in.next;
    if (in.next != in.end) return true;
    if (!refill(in)) return false;
  }
}

// Calls `on_digit` for each digit of the run that starts at `next`, until it
// returns false; returns how many digits were taken.
template <typename OnDigit>
std::uint64_t read_digits(TextInput& in, OnDigit on_digit) {
  std::uint64_t count = 0;
  for (;;) {
    const char* p = in.next;
    while (is_digit(*p)) {
      const bool more = on_digit(*p++ - '0');
      if (!more) {
        count += static_cast<std::uint64_t>(p - in.next);
        in.next = p;
        return count;
      }
    }
    count += static_cast<std::uint64_t>(p - in.next);
    in.next = p;
    if (p != in.end || !refill(in)) return count;
  }
}

// Reads the first whitespace-delimited word and tells whether it is exactly
// "P3". The verdict comes as soon as the word differs or grows longer, so a
// word that never ends (a device of zeros, a pipe) is not read to its end.
bool read_magic(TextInput& in) {
  if (!skip_space(in)) return false;
  constexpr std::string_view magic = "P3";
  for (std::size_t length = 0;; ++length, ++in.next) {
    if (in.next == in.end && !refill(in)) return length == magic.size();
    if (is_space(*in.next)) return length == magic.size();
    if (length == magic.size() || *in.next != magic[length]) return false;
  }
}

// Reads an optionally signed decimal integer. False when there is none or it
// doesn't fit in 32 bits; a number too large is refused at its first digit
// too many, however many follow.
bool read_int(TextInput& in, int* value) {
  if (!skip_space(in)) return false;
  bool negative = false;
  if (*in.next == '+' || *in.next == '-') {
    negative = *in.next == '-';
    ++in.next;
    if (in.next == in.end && !refill(in)) return false;
  }
  std::int64_t magnitude = 0;
  bool too_large = false;
  const std::uint64_t digits = read_digits(in, [&](int d) {
    magnitude = magnitude * 10 + d;
    too_large = magnitude > INT32_MAX;
    return !too_large;
  });
  if (digits == 0 || too_large) return false;
  *value = static_cast<int>(negative ? -magnitude : magnitude);
  return true;
}

// Reads an optionally signed decimal integer whose value is of no use.
bool skip_int(TextInput& in) {
  if (!skip_space(in)) return false;
  if (*in.next == '+' || *in.next == '-') {
    ++in.next;
    if (in.next == in.end && !refill(in)) return false;
  }
  return read_digits(in, [](int) { return true; }) > 0;
}

// Reads `count` unsigned decimal samples, each stored as its value modulo 256
// (unsigned arithmetic wraps modulo 2^32, a multiple of 256). The cursor
// lives in locals, since the stores of samples could alias the input's
// fields; the slow roads are taken only at the end of a block.
bool read_samples(TextInput& in, Sample* out, std::size_t count) {
  const char* p = in.next;
  const char* end = in.end;
  for (std::size_t i = 0; i < count; ++i) {
    while (is_space(*p)) ++p;
    if (p == end) {
      in.next = p;
      if (!skip_space(in)) return false;
      p = in.next;
      end = in.end;
    }
    if (!is_digit(*p)) return false;
    unsigned value = 0;
    while (is_digit(*p)) value = value * 10 + static_cast<unsigned>(*p++ - '0');
    if (p == end) {
      in.next = p;
      read_digits(in, [&](int d) {
        value = value * 10 + static_cast<unsigned>(d);
        return true;
      });
      p = in.next;
      end = in.end;
    }
    out[i] = static_cast<Sample>(value);
  }
  in.next = p;
  return true;
}

// The shortest text that can still hold `samples` more samples: each one needs
// a digit and the whitespace before it.
bool file_too_short(const TextInput& in, std::uint64_t samples) {
  struct stat info {};
  if (fstat(in.fd, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  const auto size = static_cast<std::uint64_t>(info.st_size);
  const std::uint64_t read_so_far = offset(in);
  return size < read_so_far || size - read_so_far < 2 * samples;
}

// Opens the file and takes its block, the only memory the reading of the text
// needs.
int open_text(const char* path, TextInput& in) {
  in.fd = open(path, O_RDONLY | O_CLOEXEC);
  if (in.fd < 0) return ppm_cannot_open;
  in.block.reset(new (std::nothrow) char[block_bytes + 1]);
  if (!in.block) return ppm_no_memory;
  in.next = in.end = in.block.get();
  in.block[0] = sentinel;
  return ppm_ok;
}

// The magic word, then the width and the height, both positive.
bool read_size(TextInput& in, int* width, int* height) {
  return read_magic(in) && read_int(in, width) && read_int(in, height) && *width > 0 && *height > 0;
}

}  // namespace

int lee_ppm(const char* path, RowTable* raster, int* rows, int* cols) {
  TextInput in;
  if (const int opened = open_text(path, in); opened != ppm_ok) return opened;
  int width = 0;
  int height = 0;
  if (!read_size(in, &width, &height)) return ppm_malformed;
  if (!fits_pixel_limit(height, width)) return ppm_no_memory;
  if (!skip_int(in)) return ppm_malformed;
  const std::size_t samples = pixel_bytes(height, width);
  if (file_too_short(in, samples)) return ppm_malformed;

  RasterHandle picture(make_raster(height, width));
  if (picture.table == nullptr) return ppm_no_memory;
  if (!read_samples(in, picture.table[0], samples)) return ppm_malformed;
  if (in.failed) return ppm_malformed;

  *raster = picture.table;
  picture.table = nullptr;
  *rows = height;
  *cols = width;
  return ppm_ok;
}

int lee_cabecera_ppm(const char* path, int* rows, int* cols) {
  TextInput in;
  if (const int opened = open_text(path, in); opened != ppm_ok) return opened;
  int width = 0;
  int height = 0;
  if (!read_size(in, &width, &height)) return ppm_malformed;
  *rows = height;
  *cols = width;
  return ppm_ok;
}
