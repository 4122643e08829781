#include "ppm.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "files.h"
#include "picture.h"

namespace {

struct ReadResult {
  int status;
  Picture picture;
};

ReadResult read_picture(const std::filesystem::path& path) {
  RowTable raster = nullptr;
  int rows = -7;
  int cols = -7;
  const int status = lee_ppm(path.c_str(), &raster, &rows, &cols);
  if (status != ppm_ok) {
    EXPECT_EQ(raster, nullptr);
    EXPECT_EQ(rows, -7);
    EXPECT_EQ(cols, -7);
    return {status, {}};
  }
  RasterHandle owned(raster);
  return {status, from_raster(raster, rows, cols)};
}

ReadResult read_text(const std::string& text) {
  ScratchDir dir;
  write_file(dir / "in.ppm", text);
  return read_picture(dir / "in.ppm");
}

int write_picture(const std::filesystem::path& path, const Picture& picture) {
  RasterHandle raster(to_raster(picture));
  return escribe_ppm(path.c_str(), raster.table, picture.rows, picture.cols);
}

TEST(PpmWriter, LaysOutTheFileCharacterForCharacter) {
  ScratchDir dir;
  const Picture picture{1, 2, {255, 0, 10, 1, 2, 3}};
  ASSERT_EQ(write_picture(dir / "out.ppm", picture), ppm_ok);
  EXPECT_EQ(read_file(dir / "out.ppm"), "P3\n2 1\n255\n255 0 10 1 2 3 \n");
}

TEST(PpmWriter, RoundTripsThroughTheReader) {
  ScratchDir dir;
  for (const auto& [rows, cols] : {std::pair{1, 1}, {1, 50}, {50, 1}, {37, 41}, {300, 700}}) {
    const Picture picture = random_picture(rows, cols, static_cast<unsigned>(rows * 1000 + cols));
    ASSERT_EQ(write_picture(dir / "out.ppm", picture), ppm_ok);
    EXPECT_EQ(read_file(dir / "out.ppm"), p3_text(picture));
    const ReadResult back = read_picture(dir / "out.ppm");
    ASSERT_EQ(back.status, ppm_ok);
    EXPECT_EQ(back.picture, picture) << rows << " x " << cols;
  }
}

TEST(PpmWriter, FailsWithoutLeavingAFileWhenTheTargetCannotBeReplaced) {
  ScratchDir dir;
  std::filesystem::create_directory(dir / "out.ppm");
  EXPECT_EQ(write_picture(dir / "out.ppm", Picture{1, 1, {1, 2, 3}}), ppm_cannot_open);
  EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"out.ppm"});
  EXPECT_EQ(write_picture(dir / "missing" / "out.ppm", Picture{1, 1, {1, 2, 3}}), ppm_cannot_open);
}

TEST(PpmWriter, WritesARowOfMoreSamplesThanAnIntCounts) {
  // One row of 715827883 pixels, 2147483649 samples: the widest picture
  // within the pixel limit whose sample offsets pass INT32_MAX. The block is
  // mapped and never written but for its last pixel, so it costs no memory;
  // the text goes through a pipe to a thread that keeps its size and tail.
  constexpr int cols = 715827883;
  const std::size_t bytes = pixel_bytes(1, cols);
  void* const block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(block, MAP_FAILED);
  Sample* row = static_cast<Sample*>(block);
  row[bytes - 3] = 7;
  row[bytes - 2] = 80;
  row[bytes - 1] = 255;
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  std::uint64_t size = 0;
  std::string tail;
  std::thread reader([&] {
    std::vector<char> buffer(1 << 20);
    for (ssize_t got; (got = read(pipe_ends[0], buffer.data(), buffer.size())) > 0;) {
      size += static_cast<std::uint64_t>(got);
      const auto kept = std::min<std::size_t>(static_cast<std::size_t>(got), 16);
      tail.append(buffer.data() + got - kept, kept);
      if (tail.size() > 16) tail.erase(0, tail.size() - 16);
    }
  });
  const int status =
      escribe_ppm(("/dev/fd/" + std::to_string(pipe_ends[1])).c_str(), &row, 1, cols);
  close(pipe_ends[1]);
  reader.join();
  close(pipe_ends[0]);
  munmap(block, bytes);
  EXPECT_EQ(status, ppm_ok);
  const std::string header = "P3\n715827883 1\n255\n";
  EXPECT_EQ(size, header.size() + 2 * (bytes - 3) + std::string("7 80 255 \n").size());
  EXPECT_EQ(tail, "0 0 0 7 80 255 \n");
}

TEST(PpmReader, AcceptsAnyWhitespaceLayoutAndStoresSamplesModulo256) {
  const Picture two_pixels{1, 2, {1, 2, 3, 0, 44, 255}};
  for (const char* text : {
           "P3 2 1 255 1 2 3 256 300 255",
           "P3\n2 1\n255\n1 2 3\n256 300 255\n",
           "\n\t P3\r\n+2   1\v\f1\n001 2 3 256 300 511 and whatever follows",
           "P3 2 1 -5 1 2 3 256 300 255",
           "P3 2 1 511 1 2 3 256 300 1023",
       }) {
    const ReadResult result = read_text(text);
    ASSERT_EQ(result.status, ppm_ok) << text;
    EXPECT_EQ(result.picture, two_pixels) << text;
  }
}

TEST(PpmReader, AcceptsASampleWithManyDigits) {
  const ReadResult result = read_text("P3 1 1 255 00000000000000000000000000000007 2560000000000000000001 300\n");
  ASSERT_EQ(result.status, ppm_ok);
  EXPECT_EQ(result.picture, (Picture{1, 1, {7, 1, 44}}));
}

TEST(PpmReader, RefusesWhatIsNotOneCompleteP3Picture) {
  const struct {
    const char* text;
    int status;
  } cases[] = {
      {"", ppm_malformed},
      {"   \n\t ", ppm_malformed},
      {"P6 1 1 255 1 2 3", ppm_malformed},
      {"p3 1 1 255 1 2 3", ppm_malformed},
      {"P3x 1 1 255 1 2 3", ppm_malformed},
      {"P 1 1 255 1 2 3", ppm_malformed},
      {"P3", ppm_malformed},
      {"P3 1", ppm_malformed},
      {"P3 x 1 255 1 2 3", ppm_malformed},
      {"P3 1 1", ppm_malformed},
      {"P3 1 1 y 1 2 3", ppm_malformed},
      {"P3 0 1 255", ppm_malformed},
      {"P3 1 0 255", ppm_malformed},
      {"P3 -2 1 255 1 2 3 4 5 6", ppm_malformed},
      {"P3 1 -1 255 1 2 3", ppm_malformed},
      {"P3 - 1 255 1 2 3", ppm_malformed},
      {"P3 99999999999 1 255 1 2 3", ppm_malformed},
      {"P3\n# a comment\n1 1\n255\n1 2 3\n", ppm_malformed},
      {"P3 1 1 255 1 2", ppm_malformed},
      {"P3 2 1 255 1 2 3 4 5", ppm_malformed},
      {"P3 1 1 255 1 2 -3", ppm_malformed},
      {"P3 1 1 255 1 +2 3", ppm_malformed},
      {"P3 1 1 255 1 2 x", ppm_malformed},
      {"P3 2 1 255 1 2 3x 4 5 6", ppm_malformed},
      {"P3 65536 65536 255 1 2 3", ppm_no_memory},
  };
  for (const auto& c : cases) EXPECT_EQ(read_text(c.text).status, c.status) << '"' << c.text << '"';
}

TEST(PpmReader, ReadsItemsThatStraddleItsReadBlocks) {
  // The reader takes the file in blocks of 64 KiB. Leading whitespace slides
  // each item of these files, a byte at a time, across the first boundary.
  constexpr std::size_t block_bytes = 1 << 16;
  const Picture two_pixels{1, 2, {1, 22, 3, 0, 44, 255}};
  const struct {
    std::string text;
    int status;
  } cases[] = {
      {"P3 +2 1 -255 1 022 3 256 300 255", ppm_ok},
      {"P3x 2 1 255 1 22 3 256 300 255", ppm_malformed},
      {"P3 2 1 255 1 22 3 256 300 +255", ppm_malformed},
  };
  for (const auto& c : cases) {
    for (std::size_t in_first_block = 0; in_first_block <= c.text.size(); ++in_first_block) {
      const ReadResult result = read_text(std::string(block_bytes - in_first_block, ' ') + c.text);
      const std::string where = '"' + c.text + "\", " + std::to_string(in_first_block) + " bytes in block 1";
      EXPECT_EQ(result.status, c.status) << where;
      if (c.status == ppm_ok) {
        EXPECT_EQ(result.picture, two_pixels) << where;
      }
    }
  }
}

TEST(PpmReader, JudgesAFirstWordThatNeverEndsWithoutWaitingForMore) {
  // Each text is the whole of what a pipe holds while its writer keeps it
  // open: a reader that wants the word's end (or the number's) waits forever.
  const char* const texts[] = {
      "P3x", "  \n\tP33", "Q", "P3 2147483648", "P3 1 -2147483648",
  };
  alarm(60);  // a reader that hangs fails the test instead of the whole run
  for (const char* text : texts) {
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    ASSERT_EQ(write(pipe_ends[1], text, std::strlen(text)),
              static_cast<ssize_t>(std::strlen(text)));
    EXPECT_EQ(read_picture("/dev/fd/" + std::to_string(pipe_ends[0])).status, ppm_malformed)
        << text;
    close(pipe_ends[0]);
    close(pipe_ends[1]);
  }
  EXPECT_EQ(read_picture("/dev/zero").status, ppm_malformed);
  alarm(0);
}

TEST(PpmReader, RefusesAMissingFile) {
  ScratchDir dir;
  EXPECT_EQ(read_picture(dir / "missing.ppm").status, ppm_cannot_open);
}

TEST(PpmReader, RefusesAHugeClaimInATinyFileBeforeAllocating) {
  // 4.8 GB of pixels promised by a file of a few bytes.
  EXPECT_EQ(read_text("P3 40000 40000 255 1 2 3\n").status, ppm_malformed);
}

}  // namespace
