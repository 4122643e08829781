// The built programs, run in a scratch directory: their standard output byte
// for byte (but for the digits of the times), their exit status and the
// picture they write, also when the input is bad or the disk is full.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <omp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <regex>

#include "files.h"
#include "picture.h"
#include "reference_filter.h"
#include "suite_parts.h"
#include "suite_table.h"
#include "threads.h"
#include "window.h"

namespace {

const std::filesystem::path program_dir = PROGRAM_DIR;

// Text that a pattern matches as it stands.
std::string literal(std::string_view text) {
  std::string pattern;
  for (const char c : text) {
    if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) pattern += '\\';
    pattern += c;
  }
  return pattern;
}

// The table as the programs print it (suite_table.h): the headers, a row's
// start and a cell, its seconds with cell_decimals decimals.
const std::string smooth1_header = literal(table_header) + "\n";
const std::string verbose_header = literal(verbose_table_header) + "\n";
const std::string row = literal(row_start);
const std::string table_cell =
    literal(cell_start) + "[0-9]+\\.[0-9]{" + std::to_string(cell_decimals) + "}";

struct Program {
  const char* name;
  // The whole standard output of a successful run; {rows}, {cols} and
  // {threads} stand for the run's values.
  std::string output;
};

// What a successful run prints, by the program's report.
const std::map<std::string_view, std::string> report_outputs = {
    {"smooth1", smooth1_header + row + "{threads}" + table_cell},
    {"smooth1_verbose", "Abierta una imagen de n:{rows}, m:{cols}\n" + verbose_header +
                            row + "{threads}\t[0-9]+\\.[0-9]{6}"},
    {"middle_cell", table_cell},
    {"last_cell", table_cell + "\n"},
};

const std::vector<Program> programs = [] {
  std::vector<Program> listed;
  for (const SuiteProgram& program : suite_programs)
    listed.push_back({program.name, report_outputs.at(program.report)});
  return listed;
}();

// The programs that print one row of the table, run in order: the first
// program of each version, or `first` in place of the first.
std::vector<std::string> table_row(const std::string& first = suite_programs[0].name) {
  std::vector<std::string> row{first};
  std::vector<int> versions{suite_programs[0].version};
  for (const SuiteProgram& program : suite_programs)
    if (std::ranges::find(versions, program.version) == versions.end()) {
      versions.push_back(program.version);
      row.push_back(program.name);
    }
  return row;
}

// The times of the row's cells after the first.
std::string other_cells() {
  std::string cells;
  for (std::size_t i = 1; i < table_row().size(); ++i) cells += table_cell;
  return cells;
}

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The program's output for the run, followed by `then`.
std::regex expected_output(const Program& program, int rows, int cols, int threads,
                           const std::string& then = "") {
  std::string pattern = replace_all(program.output, "{rows}", std::to_string(rows));
  pattern = replace_all(pattern, "{cols}", std::to_string(cols));
  return std::regex(replace_all(pattern, "{threads}", std::to_string(threads)) + then);
}

class Programs : public ::testing::Test {
 protected:
  ScratchDir dir;
  ProgramRun run(const std::string& name, std::optional<int> threads = 1,
                 const std::vector<std::string>& extra = {},
                 std::optional<std::size_t> address_space_bytes = std::nullopt) {
    return run_program(program_dir / name, dir.path(), threads, extra, address_space_bytes);
  }
  ProgramRun run_in(const std::filesystem::path& where, const std::string& name) {
    return run_program(program_dir / name, where, 1);
  }
};

TEST_F(Programs, WriteTheSerialLoopNestsPictureForAnyThreadCount) {
  for (const auto& [rows, cols] : {std::pair{1, 1}, {1, 20}, {20, 1}, {9, 9}, {19, 21}}) {
    const Picture input = random_picture(rows, cols, static_cast<unsigned>(rows * 31 + cols));
    const std::string expected = p3_text(reference_smooth(input, 5, 8));
    write_file(dir / "Zelbo.ppm", p3_text(input));
    for (const Program& program : programs) {
      for (int threads : {1, 3, more_threads_than_cores()}) {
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

// Threads' stacks as small as the runtime allows, and a small stack for the
// first thread, whose size the others take unless OMP_STACKSIZE says.
TEST_F(Programs, WriteTheSamePictureWithSmallThreadStacks) {
  const Picture input = random_picture(10, 60, 15);
  const std::string expected = p3_text(reference_smooth(input, 5, 8));
  write_file(dir / "Zelbo.ppm", p3_text(input));
  constexpr std::size_t small_stack = 256 * 1024;
  // The least that libgomp takes: the C library's least thread stack, 16 KiB
  // on x86-64 and 128 KiB on 64-bit Arm; a sanitized build's frames get more.
  const std::string least_stack =
      "OMP_STACKSIZE=" + std::to_string(PTHREAD_STACK_MIN * LEAST_STACK_FACTOR / 1024) + "K";
  const struct {
    const char* label;
    int threads;
    std::vector<std::string> environment;
    std::optional<std::size_t> stack_bytes;
  } cases[] = {
      {"the least stack per thread", 3, {least_stack}, std::nullopt},
      {"a 256 KiB stack, 1 thread", 1, {}, small_stack},
      {"a 256 KiB stack, 3 threads", 3, {}, small_stack},
      {"both", 3, {least_stack}, small_stack},
  };
  for (const auto& c : cases) {
    for (const Program& program : programs) {
      const std::string where = std::string(program.name) + ", " + c.label;
      std::filesystem::remove(dir / "zelbo-fil.ppm");
      RunSettings settings;
      settings.threads = c.threads;
      settings.environment = c.environment;
      settings.stack_bytes = c.stack_bytes;
      const ProgramRun result = run_program(program_dir / program.name, dir.path(), settings);
      EXPECT_EQ(result.status, 0) << where;
      EXPECT_TRUE(std::regex_match(result.out, expected_output(program, 10, 60, c.threads)))
          << where << ": " << result.out;
      EXPECT_EQ(result.err, "") << where;
      EXPECT_EQ(read_file(dir / "zelbo-fil.ppm"), expected) << where;
    }
  }
}

TEST_F(Programs, RunInOrderPrintTheHeaderAndOneRowWithTheDefaultThreadCount) {
  write_file(dir / "Zelbo.ppm", p3_text(random_picture(12, 14, 5)));
  std::string out;
  for (const std::string& name : table_row()) out += run(name, std::nullopt).out;
  const std::string threads = std::to_string(omp_get_num_procs());
  EXPECT_TRUE(std::regex_match(
      out, std::regex(smooth1_header + row + threads + table_cell + other_cells() + "\n")))
      << out;

  std::string verbose_out;
  for (const std::string& name : table_row("smooth1-verbose")) verbose_out += run(name, 2).out;
  EXPECT_TRUE(std::regex_match(
      verbose_out, std::regex("Abierta una imagen de n:12, m:14\n" + verbose_header +
                              row + "2\t[0-9]+\\.[0-9]{6}" + other_cells() + "\n")))
      << verbose_out;
}

TEST_F(Programs, ReportTheirTimeAndRegionsTeamSizeOnlyWhenAskedAndSuccessful) {
  const std::string seconds = "[0-9]+\\.[0-9]{9}";
  std::string parts_line = "Partes del filtro:";
  for (const SuitePart& part : suite_parts) parts_line += std::string(" ") + part.word + "=" + seconds;
  parts_line += "\n";
  const auto taken_line = [&](int threads) {
    return "Tiempo tomado por otros:( cpu[0-9]+=" + seconds + "){" + std::to_string(threads) + ",}\n";
  };
  const Picture input = random_picture(6, 5, 14);
  const std::string smoothed = p3_text(reference_smooth(input, 5, 8));
  const struct {
    const char* label;
    std::vector<std::string> environment;
    int threads;
    bool writable;  // whether zelbo-fil.ppm can be written
    std::string then;  // after the usual output
  } cases[] = {
      {"not asked", {}, 3, true, ""},
      {"asked, 1 thread", {"SMOOTHING_REPORT_TEAM=1"}, 1, true, "Hilos por region: 1\n"},
      {"asked, 3 threads", {"SMOOTHING_REPORT_TEAM=yes"}, 3, true, "Hilos por region: 3\n"},
      {"an empty value", {"SMOOTHING_REPORT_TEAM="}, 3, true, ""},
      {"asked, the picture unwritable", {"SMOOTHING_REPORT_TEAM=1"}, 3, false,
       "Error al escribir la imagen\n"},
      {"the time asked", {"SMOOTHING_REPORT_TIME=1"}, 2, true, "Tiempo del filtro: [0-9]+\\.[0-9]{9}\n"},
      {"the time and team asked", {"SMOOTHING_REPORT_TEAM=1", "SMOOTHING_REPORT_TIME=1"}, 2, true,
       "Tiempo del filtro: [0-9]+\\.[0-9]{9}\nHilos por region: 2\n"},
      {"the time, an empty value", {"SMOOTHING_REPORT_TIME="}, 2, true, ""},
      {"the time asked, the picture unwritable", {"SMOOTHING_REPORT_TIME=1", "SMOOTHING_REPORT_TEAM=1"}, 2,
       false, "Error al escribir la imagen\n"},
      {"the parts asked", {"SMOOTHING_REPORT_PARTS=1"}, 2, true, parts_line},
      {"the time, parts and team asked",
       {"SMOOTHING_REPORT_TEAM=1", "SMOOTHING_REPORT_PARTS=1", "SMOOTHING_REPORT_TIME=1"}, 3, true,
       std::string("Tiempo del filtro: [0-9]+\\.[0-9]{9}\n") + parts_line + "Hilos por region: 3\n"},
      {"the parts, an empty value", {"SMOOTHING_REPORT_PARTS="}, 2, true, ""},
      {"the parts asked, the picture unwritable", {"SMOOTHING_REPORT_PARTS=1"}, 2, false,
       "Error al escribir la imagen\n"},
      // A processor and the seconds taken from it for each thread of the team
      // at least, all of which began in the call.
      {"the taken time asked", {"SMOOTHING_REPORT_TAKEN=1"}, 2, true, taken_line(2)},
      {"every report asked",
       {"SMOOTHING_REPORT_TEAM=1", "SMOOTHING_REPORT_PARTS=1", "SMOOTHING_REPORT_TIME=1", "SMOOTHING_REPORT_TAKEN=1"},
       3, true, std::string("Tiempo del filtro: [0-9]+\\.[0-9]{9}\n") + taken_line(3) + parts_line +
       "Hilos por region: 3\n"},
      {"the taken time, an empty value", {"SMOOTHING_REPORT_TAKEN="}, 2, true, ""},
  };
  write_file(dir / "Zelbo.ppm", p3_text(input));
  for (const auto& c : cases) {
    std::filesystem::remove(dir / "zelbo-fil.ppm");
    if (!c.writable) std::filesystem::create_directory(dir / "zelbo-fil.ppm");
    for (const Program& program : programs) {
      const std::string where = std::string(program.name) + ", " + c.label;
      const ProgramRun result = run(program.name, c.threads, c.environment);
      EXPECT_EQ(result.status, c.writable ? 0 : 3) << where;
      EXPECT_TRUE(std::regex_match(result.out, expected_output(program, 6, 5, c.threads, c.then)))
          << where << ": " << result.out;
      EXPECT_EQ(result.err, "") << where;
      if (c.writable) {
        EXPECT_EQ(read_file(dir / "zelbo-fil.ppm"), smoothed) << where;
      }
    }
  }
}

// The printed parts add up to the printed time, but for the call itself: a
// few microseconds, more under an emulator. A part left out falls far short in
// every run; a run that lost its core outside the measured part falls short
// too, so a program has three runs to come within.
TEST_F(Programs, ReportPartsThatAddUpToTheFiltersTime) {
  write_file(dir / "Zelbo.ppm", p3_text(random_picture(9, 30, 16)));
  std::string parts_pattern = "Tiempo del filtro: ([0-9.]+)\nPartes del filtro:";
  for (const SuitePart& part : suite_parts) parts_pattern += std::string(" ") + part.word + "=([0-9.]+)";
  const std::regex parts(parts_pattern + "\n$");
  for (const Program& program : programs) {
    std::string outputs;
    bool within = false;
    for (int tries = 0; tries < 3 && !within; ++tries) {
      const ProgramRun result = run(program.name, 3, {"SMOOTHING_REPORT_TIME=1", "SMOOTHING_REPORT_PARTS=1"});
      std::smatch match;
      ASSERT_TRUE(std::regex_search(result.out, match, parts)) << program.name << ": " << result.out;
      double sum = 0;
      for (std::size_t part = 2; part < match.size(); ++part) sum += std::stod(match[part].str());
      const double seconds = std::stod(match[1].str());
      EXPECT_LE(sum, seconds + 3e-9) << program.name << ": " << result.out;
      within = sum >= 0.9 * seconds - 1e-3;
      outputs += result.out;
    }
    EXPECT_TRUE(within) << program.name << ", short in three runs: " << outputs;
  }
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
      {"zero width", "P3\n0 1\n255\n"},
      {"letters among the samples", "P3\n2 1\n255\n1 2 3 4 five 6\n"},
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
      EXPECT_EQ(list_dir(dir.path()), input.input ? std::vector<std::string>{"Zelbo.ppm"}
                                                  : std::vector<std::string>{})
          << program.name << ", " << input.label;
    }
  }
}

TEST_F(Programs, ReportAnUnwritablePictureAfterTheirCell) {
  write_file(dir / "Zelbo.ppm", p3_text(random_picture(3, 4, 6)));
  std::filesystem::create_directory(dir / "zelbo-fil.ppm");
  for (const Program& program : programs) {
    const ProgramRun result = run(program.name);
    EXPECT_EQ(result.status, 3) << program.name;
    EXPECT_TRUE(std::regex_match(result.out,
                                 expected_output(program, 3, 4, 1, "Error al escribir la imagen\n")))
        << program.name << ": " << result.out;
    EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"Zelbo.ppm", "zelbo-fil.ppm"}));
  }
}

TEST_F(Programs, ReportMemoryThatCannotBeHad) {
  // 7 x 13 pixels: a pixel block of 273 bytes, a size nothing else asks for.
  const Picture input = random_picture(7, 13, 8);
  write_file(dir / "Zelbo.ppm", p3_text(input));
  const std::string failing_malloc = FAILING_MALLOC;
  if (failing_malloc.empty()) GTEST_SKIP() << "a sanitizer's allocator can't be made to fail";
  const std::string preload = "LD_PRELOAD=" + failing_malloc;
  ASSERT_EQ(run("smooth4", 1, {preload, "FAIL_MALLOC_NTH=0"}).status, 0);
  const std::string earlier = "earlier output";

  const struct {
    const char* allocation;
    std::string size;
    const char* nth;
    int status;
    const char* message;  // after the cell for status 3, alone otherwise
  } cases[] = {
      {"reader's block", "65537", "1", 1, "Error al leer el fichero Zelbo.ppm\n"},
      {"source pixels", "273", "1", 1, "Error al leer el fichero Zelbo.ppm\n"},
      {"destination pixels", "273", "2", 2, "Error al aplicar el filtro\n"},
      {"weights", "1156", "1", 2, "Error al aplicar el filtro\n"},
      // The longest text of 7 rows of 13 pixels and its header: 7 x (13 x 12 + 1) + 32.
      {"writer's buffer", "1131", "1", 3, "Error al escribir la imagen\n"},
  };
  for (const auto& c : cases) {
    for (const Program& program : {programs[0], programs[4]}) {
      const std::string where = std::string(program.name) + ", " + c.allocation;
      write_file(dir / "zelbo-fil.ppm", earlier);
      const ProgramRun result = run(program.name, 1,
                                    {preload, std::string("FAIL_MALLOC_SIZE=") + c.size,
                                     std::string("FAIL_MALLOC_NTH=") + c.nth});
      EXPECT_EQ(result.status, c.status) << where;
      if (c.status == 3) {
        EXPECT_TRUE(std::regex_match(result.out, expected_output(program, 7, 13, 1, c.message)))
            << where << ": " << result.out;
      } else {
        EXPECT_EQ(result.out, c.message) << where;
      }
      EXPECT_EQ(result.err, "") << where;
      EXPECT_EQ(read_file(dir / "zelbo-fil.ppm"), earlier) << where;
      EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"Zelbo.ppm", "zelbo-fil.ppm"}))
          << where;
    }
  }

  // The stretch routine's kept rows, one thread's for a run of one thread,
  // are made only by a version whose loop spans output pixels: the others
  // never ask for them, and run whole when they can't be had.
  const std::string smoothed = p3_text(reference_smooth(input, 5, 8));
  for (std::size_t i = 0; i < programs.size(); ++i) {
    const Program& program = programs[i];
    const bool keeps_rows = suite_programs[i].span == "output";
    write_file(dir / "zelbo-fil.ppm", earlier);
    const ProgramRun result = run(program.name, 1,
                                  {preload, "FAIL_MALLOC_SIZE=" + std::to_string(sizeof(KeptRows)),
                                   "FAIL_MALLOC_NTH=1"});
    EXPECT_EQ(result.status, keeps_rows ? 2 : 0) << program.name;
    if (keeps_rows) {
      EXPECT_EQ(result.out, "Error al aplicar el filtro\n") << program.name;
      EXPECT_EQ(read_file(dir / "zelbo-fil.ppm"), earlier) << program.name;
    } else {
      EXPECT_TRUE(std::regex_match(result.out, expected_output(program, 7, 13, 1)))
          << program.name << ": " << result.out;
      EXPECT_EQ(read_file(dir / "zelbo-fil.ppm"), smoothed) << program.name;
    }
  }
}

TEST_F(Programs, FailWithStatus4WhenTheReportCannotBeDelivered) {
  const Picture input = random_picture(3, 4, 9);
  const std::string smoothed = p3_text(reference_smooth(input, 5, 8));
  const struct {
    const char* label;
    const char* output;  // where standard output goes; empty: closed
    bool has_input;
  } cases[] = {
      {"a full device", "/dev/full", true},
      {"a closed descriptor", "", true},
      {"a full device and no picture to read", "/dev/full", false},
  };
  for (const auto& c : cases) {
    for (const Program& program : programs) {
      const std::string where = std::string(program.name) + ", " + c.label;
      std::filesystem::remove(dir / "zelbo-fil.ppm");
      std::filesystem::remove(dir / "Zelbo.ppm");
      if (c.has_input) write_file(dir / "Zelbo.ppm", p3_text(input));
      RunSettings settings;
      settings.threads = 1;
      settings.stdout_file = c.output;
      const ProgramRun result = run_program(program_dir / program.name, dir.path(), settings);
      EXPECT_EQ(result.status, 4) << where;
      EXPECT_EQ(result.err, "Error al escribir la salida estandar\n") << where;
      if (c.has_input) {
        EXPECT_EQ(read_file(dir / "zelbo-fil.ppm"), smoothed) << where;
      } else {
        EXPECT_FALSE(std::filesystem::exists(dir / "zelbo-fil.ppm")) << where;
      }
    }
  }
}

// Every entry under `root`, by its path relative to it, with its type and
// permission bits, and where a link points.
std::vector<std::string> describe_tree(const std::filesystem::path& root) {
  std::vector<std::string> entries;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const auto status = entry.symlink_status();
    std::string line = std::filesystem::relative(entry.path(), root).string() + " " +
                       std::to_string(static_cast<int>(status.type())) + " " +
                       std::to_string(static_cast<unsigned>(status.permissions()));
    if (entry.is_symlink()) line += " -> " + std::filesystem::read_symlink(entry.path()).string();
    entries.push_back(line);
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

TEST_F(Programs, WriteOverAnExistingPictureAsCreatingOrTruncatingItWould) {
  // Root may write anything, so as root the program runs as another user,
  // who then owns the scratch directory, and root is the someone else.
  constexpr uid_t other_user = 65534;
  const bool as_root = geteuid() == 0;
  const uid_t runner = as_root ? other_user : geteuid();
  const auto own = [&](const std::filesystem::path& path) {
    if (as_root) {
      ASSERT_EQ(lchown(path.c_str(), runner, runner), 0) << path;
    }
  };
  const auto make_file = [&](const std::filesystem::path& path, std::filesystem::perms mode) {
    write_file(path, "earlier output");
    own(path);
    std::filesystem::permissions(path, mode);
  };
  const auto make_folder = [&](const std::filesystem::path& path, std::filesystem::perms mode) {
    std::filesystem::create_directory(path);
    own(path);
    std::filesystem::permissions(path, mode);
  };
  const auto link = [&](const std::string& target) {
    std::filesystem::create_symlink(target, dir / "zelbo-fil.ppm");
    own(dir / "zelbo-fil.ppm");
  };
  using std::filesystem::perms;
  const perms rw = perms::owner_read | perms::owner_write;
  const perms r = perms::owner_read | perms::group_read | perms::others_read;
  const perms rx = r | perms::owner_exec | perms::group_exec | perms::others_exec;
  const perms rwx = rx | perms::owner_write;

  // The build may sit where the other user can't reach it (under a mode-700
  // folder such as root's home), so that user runs a copy of the program in a
  // folder anyone may enter. The programs need no file of the build but
  // themselves.
  std::filesystem::path program = program_dir / "smooth4";
  std::optional<ScratchDir> reachable;
  if (as_root) {
    reachable.emplace();
    std::filesystem::permissions(reachable->path(), rx);
    std::filesystem::copy_file(program, *reachable / "smooth4");
    program = *reachable / "smooth4";
    std::filesystem::permissions(program, rx);
  }

  const Picture input = random_picture(3, 4, 10);
  const std::string smoothed = p3_text(reference_smooth(input, 5, 8));
  const struct {
    const char* label;
    bool needs_root;                // makes a file of someone else's
    std::function<void()> prepare;  // what is at zelbo-fil.ppm before the run
    int status;
    const char* picture;  // where the picture lands or the earlier text stays
    perms mode;           // of that file after the run
  } cases[] = {
      {"no file yet", false, [] {}, 0, "zelbo-fil.ppm", perms::owner_write | r},
      {"a file only its owner may read and write", false,
       [&] { make_file(dir / "zelbo-fil.ppm", rw); }, 0, "zelbo-fil.ppm", rw},
      {"a read-only file", false, [&] { make_file(dir / "zelbo-fil.ppm", r); }, 3, "zelbo-fil.ppm",
       r},
      {"someone else's file, not writable by others", true,
       [&] {
         write_file(dir / "zelbo-fil.ppm", "earlier output");
         std::filesystem::permissions(dir / "zelbo-fil.ppm", perms::owner_write | r);
       },
       3, "zelbo-fil.ppm", perms::owner_write | r},
      {"a link to a file in another folder", false,
       [&] {
         make_folder(dir / "other", rwx);
         make_file(dir / "other" / "target.ppm", rw);
         link("other/target.ppm");
       },
       0, "other/target.ppm", rw},
      {"a dangling link", false, [&] { link("other/missing.ppm"); }, 3, nullptr, {}},
      {"a link into a folder the runner can't write", false,
       [&] {
         make_folder(dir / "locked", rwx);
         make_file(dir / "locked" / "target.ppm", rw);
         std::filesystem::permissions(dir / "locked", rx);
         link("locked/target.ppm");
       },
       3, "locked/target.ppm", rw},
      {"a link to a device", false, [&] { link("/dev/null"); }, 0, nullptr, {}},
  };
  write_file(dir / "Zelbo.ppm", p3_text(input));
  own(dir.path());
  const mode_t old_mask = umask(022);
  for (const auto& c : cases) {
    if (c.needs_root && !as_root) continue;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      if (entry.path().filename() == "Zelbo.ppm") continue;
      if (entry.symlink_status().type() == std::filesystem::file_type::directory)
        std::filesystem::permissions(entry.path(), perms::owner_all,
                                     std::filesystem::perm_options::add);
      std::filesystem::remove_all(entry.path());
    }
    c.prepare();
    const bool had_picture = std::filesystem::symlink_status(dir / "zelbo-fil.ppm").type() !=
                             std::filesystem::file_type::not_found;
    const std::vector<std::string> before = describe_tree(dir.path());
    RunSettings settings;
    settings.threads = 1;
    if (as_root) settings.user = runner;
    const ProgramRun result = run_program(program, dir.path(), settings);
    ASSERT_NE(result.status, 127) << program << " can't be run by user " << runner;
    EXPECT_EQ(result.status, c.status) << c.label;
    EXPECT_TRUE(std::regex_match(
        result.out, expected_output(programs[4], 3, 4, 1,
                                    c.status == 3 ? "Error al escribir la imagen\n" : "")))
        << c.label << ": " << result.out;
    EXPECT_EQ(result.err, "") << c.label;
    if (c.picture != nullptr) {
      EXPECT_EQ(read_file(dir / c.picture), c.status == 0 ? smoothed : "earlier output") << c.label;
      EXPECT_EQ(std::filesystem::status(dir / c.picture).permissions(), c.mode) << c.label;
    }
    // Nothing else changed: no temporary file left, links and modes kept.
    if (!had_picture) std::filesystem::remove(dir / "zelbo-fil.ppm");
    EXPECT_EQ(describe_tree(dir.path()), before) << c.label;
  }
  umask(old_mask);
}

// Writes `path` until the file system that holds it has no byte left.
void fill_disk(const std::filesystem::path& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0) << std::strerror(errno);
  const std::string block(1 << 16, 'x');
  for (std::size_t chunk = block.size(); chunk > 0; chunk /= 2)
    while (write(fd, block.data(), chunk) == static_cast<ssize_t>(chunk)) {
    }
  close(fd);
}

// Unmounts at the end of a scope.
struct Mount {
  std::filesystem::path point;
  ~Mount() { umount2(point.c_str(), MNT_DETACH); }
};

TEST_F(Programs, ReportAFullDiskKeepTheEarlierPictureAndLeaveNoTemporaryFile) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  // A mount namespace of the test's own, when it can have one, so that the
  // tmpfs can't outlive the test even if it dies.
  if (unshare(CLONE_NEWNS) == 0) mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
  const std::filesystem::path disk = dir / "disk";
  std::filesystem::create_directory(disk);
  if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=1m") != 0)
    GTEST_SKIP() << "can't mount a tmpfs: " << std::strerror(errno);
  const Mount mounted{disk};

  // 30 x 40 pixels: about 14 kB of picture text, several pages of the tmpfs.
  write_file(disk / "Zelbo.ppm", p3_text(random_picture(30, 40, 12)));
  ASSERT_EQ(run_in(disk, "smooth4").status, 0);
  const std::string earlier = read_file(disk / "zelbo-fil.ppm");
  fill_disk(disk / "filler");

  const struct {
    const char* label;
    off_t room;  // bytes given back to the disk: none, or part of the picture
  } cases[] = {{"full", 0}, {"room for part of the picture", 8192}};
  for (const auto& c : cases) {
    std::filesystem::resize_file(disk / "filler", std::filesystem::file_size(disk / "filler") - c.room);
    for (const Program& program : programs) {
      const ProgramRun result = run_in(disk, program.name);
      EXPECT_EQ(result.status, 3) << program.name << ", " << c.label;
      EXPECT_TRUE(std::regex_match(
          result.out, expected_output(program, 30, 40, 1, "Error al escribir la imagen\n")))
          << program.name << ", " << c.label << ": " << result.out;
      EXPECT_EQ(read_file(disk / "zelbo-fil.ppm"), earlier) << program.name << ", " << c.label;
      EXPECT_EQ(list_dir(disk), (std::vector<std::string>{"Zelbo.ppm", "filler", "zelbo-fil.ppm"}))
          << program.name << ", " << c.label;
    }
  }
}

TEST_F(Programs, RefuseAHugePictureInATinyFileWithinASmallAddressSpace) {
  // 46340 x 46340 pixels, just within the pixel limit, would take 6.4 GB.
  constexpr std::size_t cap = std::size_t{256} << 20;
  write_file(dir / "Zelbo.ppm", p3_text(random_picture(3, 4, 13)));
  const ProgramRun probe = run("smooth4", 1, {}, cap);
  if (probe.status != 0)
    GTEST_SKIP() << "the programs of this build can't run in 256 MiB of address space (a "
                    "sanitizer's shadow memory needs terabytes): "
                 << probe.err;
  std::filesystem::remove(dir / "zelbo-fil.ppm");

  write_file(dir / "Zelbo.ppm", "P3\n46340 46340\n255\n1 2 3\n");
  for (const Program& program : programs) {
    const ProgramRun result = run(program.name, 1, {}, cap);
    EXPECT_EQ(result.status, 1) << program.name;
    EXPECT_EQ(result.out, "Error al leer el fichero Zelbo.ppm\n") << program.name;
    EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"Zelbo.ppm"}) << program.name;
  }
}

TEST(MakePicture, MakesAndChecksPicturesAndRefusesWhatIsNotAWholeSize) {
  ScratchDir dir;
  write_file(dir / "comment.ppm", "P3\n# made by hand\n1 1\n255\n1 2 3\n");
  write_file(dir / "signed.ppm", "P3 +2 1 255 1 2 3 4 5 6\n");
  write_file(dir / "huge.ppm", "P3 100000 100000 255 1 2 3\n");
  const std::string not_numbers =
      "make-picture: width and height must be whole positive decimal numbers\n";
  const std::string usage =
      "usage: make-picture WIDTH HEIGHT OUTPUT\n       make-picture --check FILE\n";
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out;
  } cases[] = {
      {{"5", "4", "made.ppm"}, 0, ""},
      {{"--check", "made.ppm"}, 0, "5 4\n"},
      {{"--check", "signed.ppm"}, 0, "2 1\n"},
      {{"--check", "missing.ppm"}, 1, "missing.ppm: cannot open it: No such file or directory\n"},
      {{"--check", "comment.ppm"},
       1,
       "comment.ppm: not one complete plain-text (P3) PPM picture\n"},
      {{"--check", "huge.ppm"},
       1,
       "huge.ppm: 100000 x 100000 pixels is over the limit of 2147483647 pixels\n"},
      {{"5", "5x", "bad.ppm"}, 2, not_numbers},
      {{"+5", "5", "bad.ppm"}, 2, not_numbers},
      {{"5", " 5", "bad.ppm"}, 2, not_numbers},
      {{"0", "5", "bad.ppm"}, 2, not_numbers},
      {{"5", "-5", "bad.ppm"}, 2, not_numbers},
      {{"5", "", "bad.ppm"}, 2, not_numbers},
      {{"2147483648", "1", "bad.ppm"}, 2, not_numbers},
      {{"100000", "100000", "bad.ppm"},
       2,
       "make-picture: 100000 x 100000 pixels is over the limit of 2147483647 pixels\n"},
      {{"--check"}, 2, usage},
      {{"5", "4"}, 2, usage},
  };
  for (const auto& c : cases) {
    RunSettings settings;
    settings.args = c.args;
    const ProgramRun result = run_program(program_dir / "make-picture", dir.path(), settings);
    std::string where;
    for (const std::string& arg : c.args) where += " '" + arg + "'";
    EXPECT_EQ(result.status, c.status) << where;
    EXPECT_EQ(result.out, c.out) << where;
    EXPECT_EQ(result.err, "") << where;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "bad.ppm"));
}

TEST(RegionCost, PrintsThePositiveSecondsPerRegionOfEachKind) {
  ScratchDir dir;
  const struct {
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {{"merge"}, 0}, {{"plain"}, 0}, {{}, 2}, {{"critical"}, 2}, {{"merge", "plain"}, 2},
  };
  for (const auto& c : cases) {
    RunSettings settings;
    settings.threads = 2;
    settings.args = c.args;
    const ProgramRun result = run_program(program_dir / "region-cost", dir.path(), settings);
    const std::string where = c.args.empty() ? "no kind" : c.args[0];
    EXPECT_EQ(result.status, c.status) << where;
    EXPECT_EQ(result.err, "") << where;
    if (c.status != 0) {
      EXPECT_EQ(result.out, "usage: region-cost merge|plain\n") << where;
      continue;
    }
    EXPECT_TRUE(std::regex_match(result.out, std::regex("[0-9]+\\.[0-9]{9}\n")))
        << where << ": " << result.out;
    EXPECT_GT(std::strtod(result.out.c_str(), nullptr), 0.0) << where;
  }
}

TEST(RegionCost, ReportsItsRegionsTeamSizeOnlyWhenAsked) {
  ScratchDir dir;
  // A thread limit gives a team smaller than asked; LLVM's libomp says so on
  // standard error, libgomp doesn't, so standard error is checked only without it.
  const struct {
    const char* label;
    std::vector<std::string> environment;
    std::string then;
  } cases[] = {
      {"not asked", {}, ""},
      {"an empty value", {"SMOOTHING_REPORT_TEAM="}, ""},
      {"asked", {"SMOOTHING_REPORT_TEAM=1"}, "Hilos por region: 2\n"},
      {"asked, a thread limit of 1", {"SMOOTHING_REPORT_TEAM=1", "OMP_THREAD_LIMIT=1"}, "Hilos por region: 1\n"},
  };
  for (const auto& c : cases) {
    RunSettings settings;
    settings.threads = 2;
    settings.args = {"plain"};
    settings.environment = c.environment;
    const ProgramRun result = run_program(program_dir / "region-cost", dir.path(), settings);
    EXPECT_EQ(result.status, 0) << c.label;
    EXPECT_TRUE(std::regex_match(result.out, std::regex("[0-9]+\\.[0-9]{9}\n" + c.then)))
        << c.label << ": " << result.out;
    if (c.environment.size() < 2) {
      EXPECT_EQ(result.err, "") << c.label;
    }
  }
}

}  // namespace
