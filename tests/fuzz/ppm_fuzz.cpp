// Coverage-guided fuzzing of the PPM reader (libFuzzer, with the address and
// undefined-behaviour sanitizers). Besides not crashing, every input must keep
// the reader's promises:
//  - a refusal leaves the out-parameters alone;
//  - leading whitespace changes no verdict: one input in four (by its size,
//    so that a failure reproduces) is read a second time behind enough of it
//    to put the reader's block boundary in the middle of the input, where
//    each token in turn gets split by a refill. Reading that much whitespace
//    costs ten times the rest, hence not every input;
//  - a picture it accepts writes back and reads again to the same picture.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "files.h"
#include "picture.h"
#include "ppm.h"

namespace {

// The reader's block, in ppm_read.cpp.
constexpr std::size_t reader_block_bytes = 1 << 16;

void require(bool holds, const char* broken_promise) {
  if (holds) return;
  std::fprintf(stderr, "PPM reader: %s\n", broken_promise);
  std::abort();
}

struct Verdict {
  int status;
  Picture picture;  // empty unless the reader accepted the file
};

Verdict read_picture(const char* path) {
  RowTable raster = nullptr;
  int rows = -7;
  int cols = -7;
  const int status = lee_ppm(path, &raster, &rows, &cols);
  if (status != ppm_ok) {
    require(raster == nullptr && rows == -7 && cols == -7, "a refusal changed an out-parameter");
    return {status, {}};
  }
  RasterHandle owned(raster);
  return {status, from_raster(raster, rows, cols)};
}

bool write_all(int fd, const void* data, std::size_t size) {
  return size == 0 || write(fd, data, size) == static_cast<ssize_t>(size);
}

// Reads `padding` spaces and then the input as one regular file, held in
// memory so that no directory is needed.
Verdict read_bytes(std::size_t padding, const std::uint8_t* data, std::size_t size) {
  const int fd = memfd_create("ppm-fuzz-input", MFD_CLOEXEC);
  require(fd >= 0, "memfd_create failed");
  const std::string spaces(padding, ' ');
  require(write_all(fd, spaces.data(), spaces.size()) && write_all(fd, data, size),
          "can't write the input file");
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  Verdict verdict = read_picture(path.c_str());
  close(fd);
  return verdict;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Verdict verdict = read_bytes(0, data, size);

  if (size % 4 == 0) {
    const std::size_t padding = size / 2 < reader_block_bytes ? reader_block_bytes - size / 2 : 0;
    const Verdict padded = read_bytes(padding, data, size);
    require(padded.status == verdict.status, "leading whitespace changed the result");
    require(padded.picture == verdict.picture, "leading whitespace changed the picture");
  }

  if (verdict.status != ppm_ok) return 0;
  ScratchDir dir;
  const std::string path = (dir / "back.ppm").string();
  RasterHandle raster(to_raster(verdict.picture));
  require(raster.table != nullptr, "no memory for the copy");
  require(escribe_ppm(path.c_str(), raster.table, verdict.picture.rows, verdict.picture.cols) ==
              ppm_ok,
          "an accepted picture can't be written back");
  const Verdict again = read_picture(path.c_str());
  require(again.status == ppm_ok, "a written picture is refused");
  require(again.picture == verdict.picture, "a written picture reads back differently");
  return 0;
}
