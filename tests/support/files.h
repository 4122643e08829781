// Scratch directories, whole-file reads and writes, and running a built
// program with its standard output and standard error captured.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// A new empty directory, removed with its contents at the end of the scope.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& text);

struct ProgramRun {
  int status = -1;  // exit status, or -1 when the program did not exit normally
  std::string out;
  std::string err;
};

// How to run a program under test.
struct RunSettings {
  std::optional<int> threads;                      // OMP_NUM_THREADS; unset when none is given
  std::vector<std::string> args;                   // after the program's name
  std::vector<std::string> environment;            // more variables, "NAME=value"
  std::optional<std::size_t> address_space_bytes;  // a cap on the address space
  std::optional<std::size_t> stack_bytes;          // a cap on the main thread's stack
  // Standard output goes to this file instead of being captured; an empty
  // path closes it.
  std::optional<std::filesystem::path> stdout_file;
  std::optional<uid_t> user;  // runs as this user and group (needs root)
};

ProgramRun run_program(const std::filesystem::path& program, const std::filesystem::path& dir,
                       const RunSettings& settings);

// Runs `program` in `dir` with OMP_NUM_THREADS set to `threads`, or unset when
// none is given, with the `extra` environment variables ("NAME=value"), and
// with its address space capped at `address_space_bytes` when that is given.
ProgramRun run_program(const std::filesystem::path& program, const std::filesystem::path& dir,
                       std::optional<int> threads, const std::vector<std::string>& extra = {},
                       std::optional<std::size_t> address_space_bytes = std::nullopt);

// The entries of `dir`, sorted by name.
std::vector<std::string> list_dir(const std::filesystem::path& dir);
