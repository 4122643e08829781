// Scratch directories, whole-file reads and writes, and running a built
// program with its standard output and standard error captured.
#pragma once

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

// Runs `program` in `dir` with OMP_NUM_THREADS set to `threads`, or unset when
// none is given, with the `extra` environment variables ("NAME=value"), and
// with its address space capped at `address_space_bytes` when that is given.
ProgramRun run_program(const std::filesystem::path& program, const std::filesystem::path& dir,
                       std::optional<int> threads, const std::vector<std::string>& extra = {},
                       std::optional<std::size_t> address_space_bytes = std::nullopt);

// The entries of `dir`, sorted by name.
std::vector<std::string> list_dir(const std::filesystem::path& dir);
