#include "files.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>

ScratchDir::ScratchDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "smoothing-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

namespace {

// Reads both pipes to their ends, whichever fills first.
void drain(int out_fd, int err_fd, std::string& out, std::string& err) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  int open_count = 2;
  char buffer[65536];
  while (open_count > 0) {
    if (poll(fds, 2, -1) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
}

}  // namespace

ProgramRun run_program(const std::filesystem::path& program, const std::filesystem::path& dir,
                       const RunSettings& settings) {
  int out_pipe[2];
  int err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) throw std::runtime_error("pipe failed");
  // A program built for another processor runs under the build's emulator,
  // qemu-user, whose command's words are joined by '|' (empty in a native
  // build). A library to preload is the program's, so it goes to qemu's option
  // that sets the program's environment: this machine's loader can't load it
  // into qemu.
  std::vector<std::string> words;
  for (std::string_view rest = PROGRAM_EMULATOR; !rest.empty();) {
    const std::size_t end = std::min(rest.find('|'), rest.size());
    if (end > 0) words.emplace_back(rest.substr(0, end));
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  const bool emulated = !words.empty();
  std::vector<std::string> environment;
  for (const std::string& setting : settings.environment)
    if (emulated && setting.starts_with("LD_PRELOAD="))
      words.insert(words.end(), {"-E", setting});
    else
      environment.push_back(setting);
  words.push_back(program.string());
  words.insert(words.end(), settings.args.begin(), settings.args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const std::string thread_setting =
      settings.threads ? std::to_string(*settings.threads) : std::string();
  const pid_t child = fork();
  if (child == 0) {
    dup2(out_pipe[1], STDOUT_FILENO);
    dup2(err_pipe[1], STDERR_FILENO);
    for (const int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) close(fd);
    if (chdir(dir.c_str()) != 0) _exit(127);
    if (settings.stdout_file) {
      close(STDOUT_FILENO);
      if (!settings.stdout_file->empty() &&
          open(settings.stdout_file->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644) != STDOUT_FILENO)
        _exit(127);
    }
    if (settings.threads)
      setenv("OMP_NUM_THREADS", thread_setting.c_str(), 1);
    else
      unsetenv("OMP_NUM_THREADS");
    for (std::string& setting : environment)
      putenv(setting.data());
    if (settings.address_space_bytes) {
      const rlimit cap{*settings.address_space_bytes, *settings.address_space_bytes};
      if (setrlimit(RLIMIT_AS, &cap) != 0) _exit(127);
    }
    if (settings.stack_bytes) {
      const rlimit cap{*settings.stack_bytes, *settings.stack_bytes};
      if (setrlimit(RLIMIT_STACK, &cap) != 0) _exit(127);
    }
    if (settings.user &&
        (setgroups(0, nullptr) != 0 || setgid(*settings.user) != 0 || setuid(*settings.user) != 0))
      _exit(127);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out_pipe[1]);
  close(err_pipe[1]);
  ProgramRun run;
  drain(out_pipe[0], err_pipe[0], run.out, run.err);
  int wait_status = 0;
  waitpid(child, &wait_status, 0);
  run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  return run;
}

ProgramRun run_program(const std::filesystem::path& program, const std::filesystem::path& dir,
                       std::optional<int> threads, const std::vector<std::string>& extra,
                       std::optional<std::size_t> address_space_bytes) {
  RunSettings settings;
  settings.threads = threads;
  settings.environment = extra;
  settings.address_space_bytes = address_space_bytes;
  return run_program(program, dir, settings);
}

std::vector<std::string> list_dir(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}
