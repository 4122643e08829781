// The built programs, run in a scratch directory: their standard output byte
// for byte (but for the digits of the times), their exit status and the
// picture they write.
#include <omp.h>

#include <regex>

#include <gtest/gtest.h>

#include "files.h"
#include "picture.h"

namespace {

const std::filesystem::path program_dir = PROGRAM_DIR;

const std::string smooth1_header = "                   \t\tVersion1\tVersion2\tVersion3\tVersion4\n";
const std::string verbose_header = "                     Version1\tVersion2\tVersion3\tVersion4\n";
const std::string time3 = "\t\t[0-9]+\\.[0-9]{3}";

struct Program {
  const char* name;
  // The whole standard output of a successful run; {rows}, {cols} and
  // {threads} stand for the run's values.
  std::string output;
};

const Program programs[] = {
    {"smooth1", smooth1_header + "Numero de hilos: {threads}" + time3},
    {"smooth1-verbose", "Abierta una imagen de n:{rows}, m:{cols}\n" + verbose_header +
                            "Numero de hilos: {threads}\t[0-9]+\\.[0-9]{6}"},
    {"smooth2", time3},
    {"smooth3", time3},
    {"smooth4", time3 + "\n"},
};

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

std::regex expected_output(const Program& program, int rows, int cols, int threads) {
  std::string pattern = replace_all(program.output, "{rows}", std::to_string(rows));
  pattern = replace_all(pattern, "{cols}", std::to_string(cols));
  return std::regex(replace_all(pattern, "{threads}", std::to_string(threads)));
}

class Programs : public ::testing::Test {
 protected:
  ScratchDir dir;
  ProgramRun run(const std::string& name, std::optional<int> threads = 1,
                 const std::vector<std::string>& extra = {}) {
    return run_program(program_dir / name, dir.path(), threads, extra);
  }
};

TEST_F(Programs, WriteTheSerialLoopNestsPictureForAnyThreadCount) {
  for (const auto& [rows, cols] : {std::pair{1, 1}, {1, 20}, {20, 1}, {9, 9}, {19, 21}}) {
    const Picture input = random_picture(rows, cols, static_cast<unsigned>(rows * 31 + cols));
    const std::string expected = p3_text(reference_smooth(input, 5, 8));
    write_file(dir / "Zelbo.ppm", p3_text(input));
    for (const Program& program : programs) {
      for (int threads : {1, 3, 16}) {
        std::filesystem::remove(dir / "zelbo-fil.ppm");
        const ProgramRun result = run(program.name, threads);
        const std::string where = std::string(program.name) + ", " + std::to_string(rows) + " x " +
                                  std::to_string(cols) + ", " + std::to_string(threads) + " threads";
        EXPECT_EQ(result.status, 0) << where;
        EXPECT_TRUE(std::regex_match(result.out, expected_output(program, rows, cols, threads)))
            << where << ": " << result.out;
        EXPECT_EQ(result.err, "") << where;
        EXPECT_EQ(read_file(dir / "zelbo-fil.ppm"), expected) << where;
      }
    }
  }
}

TEST_F(Programs, RunInOrderPrintTheHeaderAndOneRowWithTheDefaultThreadCount) {
  write_file(dir / "Zelbo.ppm", p3_text(random_picture(12, 14, 5)));
  std::string out;
  for (const char* name : {"smooth1", "smooth2", "smooth3", "smooth4"}) out += run(name, std::nullopt).out;
  const std::string threads = std::to_string(omp_get_num_procs());
  EXPECT_TRUE(std::regex_match(
      out, std::regex(smooth1_header + "Numero de hilos: " + threads + time3 + time3 + time3 + time3 + "\n")))
      << out;

  std::string verbose_out;
  for (const char* name : {"smooth1-verbose", "smooth2", "smooth3", "smooth4"}) verbose_out += run(name, 2).out;
  EXPECT_TRUE(std::regex_match(
      verbose_out, std::regex("Abierta una imagen de n:12, m:14\n" + verbose_header +
                              "Numero de hilos: 2\t[0-9]+\\.[0-9]{6}" + time3 + time3 + time3 + "\n")))
      << verbose_out;
}

TEST_F(Programs, ReportAnUnreadablePictureAndWriteNothing) {
  const struct {
    const char* label;
    std::optional<std::string> input;  // none: no Zelbo.ppm at all
  } inputs[] = {
      {"missing", std::nullopt},
      {"empty", ""},
      {"raw PPM", "P6\n1 1\n255\nabc"},
      {"truncated", "P3\n2 2\n255\n1 2 3 4 5 6 7"},
      {"comment", "P3\n# made by hand\n1 1\n255\n1 2 3\n"},
  };
  for (const auto& input : inputs) {
    for (const Program& program : programs) {
      std::filesystem::remove(dir / "Zelbo.ppm");
      if (input.input) write_file(dir / "Zelbo.ppm", *input.input);
      write_file(dir / "zelbo-fil.ppm", "earlier output");
      const ProgramRun result = run(program.name);
      EXPECT_EQ(result.status, 1) << program.name << ", " << input.label;
      EXPECT_EQ(result.out, "Error al leer el fichero Zelbo.ppm\n") << program.name << ", " << input.label;
      EXPECT_EQ(read_file(dir / "zelbo-fil.ppm"), "earlier output");
      std::filesystem::remove(dir / "zelbo-fil.ppm");
      run(program.name);
      EXPECT_FALSE(std::filesystem::exists(dir / "zelbo-fil.ppm")) << program.name << ", " << input.label;
    }
  }
}

TEST_F(Programs, ReportAnUnwritablePictureAfterTheirCell) {
  write_file(dir / "Zelbo.ppm", p3_text(random_picture(3, 4, 6)));
  std::filesystem::create_directory(dir / "zelbo-fil.ppm");
  for (const Program& program : programs) {
    const ProgramRun result = run(program.name);
    EXPECT_EQ(result.status, 3) << program.name;
    EXPECT_TRUE(std::regex_match(result.out, std::regex(replace_all(
        replace_all(replace_all(program.output, "{rows}", "3"), "{cols}", "4"), "{threads}", "1") +
        "Error al escribir la imagen\n"))) << program.name << ": " << result.out;
    EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"Zelbo.ppm", "zelbo-fil.ppm"}));
  }
}

TEST_F(Programs, ReportMemoryThatCannotBeHad) {
  // 7 x 13 pixels: a pixel block of 273 bytes, a size nothing else asks for.
  write_file(dir / "Zelbo.ppm", p3_text(random_picture(7, 13, 8)));
  const std::string preload = "LD_PRELOAD=" FAILING_MALLOC;
  const ProgramRun probe = run("smooth4", 1, {preload, "FAIL_MALLOC_NTH=0"});
  if (probe.status != 0 || !probe.err.empty())
    GTEST_SKIP() << "allocation failures can't be injected into this build: " << probe.err;

  const struct {
    const char* allocation;
    const char* size;
    const char* nth;
    int status;
    const char* out;
  } cases[] = {
      {"source pixels", "273", "1", 1, "Error al leer el fichero Zelbo.ppm\n"},
      {"destination pixels", "273", "2", 2, "Error al aplicar el filtro\n"},
      {"weights", "1156", "1", 2, "Error al aplicar el filtro\n"},
  };
  for (const auto& c : cases) {
    for (const char* program : {"smooth1", "smooth4"}) {
      std::filesystem::remove(dir / "zelbo-fil.ppm");
      const ProgramRun result =
          run(program, 1, {preload, std::string("FAIL_MALLOC_SIZE=") + c.size, std::string("FAIL_MALLOC_NTH=") + c.nth});
      EXPECT_EQ(result.status, c.status) << program << ", " << c.allocation;
      EXPECT_EQ(result.out, c.out) << program << ", " << c.allocation;
      EXPECT_FALSE(std::filesystem::exists(dir / "zelbo-fil.ppm")) << program << ", " << c.allocation;
    }
  }
}

}  // namespace
