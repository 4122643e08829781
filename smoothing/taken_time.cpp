#include "taken_time.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <span>

namespace {

// The files are read with the system's own calls into buffers on the stack:
// stdio and the directory stream would allocate on the heap.
constexpr std::size_t buffer_bytes = 4096;

class File {
 public:
  explicit File(const char* path) : fd_(open(path, O_RDONLY | O_CLOEXEC)) {}
  ~File() {
    if (fd_ >= 0) close(fd_);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// The start of the file at path, as much as the buffer takes; empty when it
// can't be read.
std::string_view read_start(const char* path, std::span<char> buffer) {
  const File file(path);
  std::size_t filled = 0;
  while (file.fd() >= 0 && filled < buffer.size()) {
    const ssize_t got = read(file.fd(), buffer.data() + filled, buffer.size() - filled);
    if (got <= 0) break;
    filled += static_cast<std::size_t>(got);
  }
  return {buffer.data(), filled};
}

std::optional<std::uint64_t> parse_number(std::string_view& text) {
  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return std::nullopt;
  text.remove_prefix(start);
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end == text.data()) return std::nullopt;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return value;
}

// The processors' steal times, from /proc/stat's "cpuN" lines, which come first.
bool read_steal(MappedVector<double>& steal) {
  const File file("/proc/stat");
  const long ticks_per_second = sysconf(_SC_CLK_TCK);
  if (file.fd() < 0 || ticks_per_second <= 0) return false;
  std::array<char, buffer_bytes> buffer;
  std::size_t kept = 0;  // the start of a line not yet whole
  for (;;) {
    const ssize_t got = read(file.fd(), buffer.data() + kept, buffer.size() - kept);
    if (got <= 0) return true;
    std::string_view text(buffer.data(), kept + static_cast<std::size_t>(got));
    for (std::size_t end; (end = text.find('\n')) != std::string_view::npos; text.remove_prefix(end + 1)) {
      const std::string_view line = text.substr(0, end);
      if (!line.starts_with("cpu")) return true;
      if (const std::optional<StealTicks> ticks = parse_steal(line)) {
        if (steal.size() <= static_cast<std::size_t>(ticks->cpu)) steal.resize(ticks->cpu + 1, 0.0);
        steal[ticks->cpu] = static_cast<double>(ticks->ticks) / static_cast<double>(ticks_per_second);
      }
    }
    // The processors' lines are short: one that fills the buffer, or that
    // starts otherwise, is past them.
    if (text.size() == buffer.size() || (text.size() >= 3 && !text.starts_with("cpu"))) return true;
    std::memmove(buffer.data(), text.data(), text.size());
    kept = text.size();
  }
}

// A thread's clocks, or none once it has ended.
std::optional<ThreadClocks> read_thread(int tid) {
  std::array<char, 64> path;
  std::array<char, buffer_bytes> buffer;
  std::snprintf(path.data(), path.size(), "/proc/self/task/%d/schedstat", tid);
  std::optional<ThreadClocks> clocks = parse_schedstat(read_start(path.data(), buffer));
  std::snprintf(path.data(), path.size(), "/proc/self/task/%d/stat", tid);
  const std::optional<TaskState> task = parse_task_stat(read_start(path.data(), buffer));
  if (!clocks || !task) return std::nullopt;
  clocks->tid = tid;
  clocks->cpu = task->cpu;
  clocks->running = task->running;
  return clocks;
}

}  // namespace

std::optional<ThreadClocks> parse_schedstat(std::string_view text) {
  const std::optional<std::uint64_t> ran = parse_number(text);
  const std::optional<std::uint64_t> waited = ran ? parse_number(text) : std::nullopt;
  const std::optional<std::uint64_t> slices = waited ? parse_number(text) : std::nullopt;
  if (!slices) return std::nullopt;
  ThreadClocks clocks;
  clocks.waited = *waited;
  clocks.slices = *slices;
  return clocks;
}

std::optional<TaskState> parse_task_stat(std::string_view stat) {
  const std::size_t command_end = stat.rfind(')');
  if (command_end == std::string_view::npos || command_end + 3 > stat.size()) return std::nullopt;
  stat.remove_prefix(command_end + 1);
  TaskState task;
  task.running = stat.starts_with(" R");
  // Fields 3 to 38 come before the processor.
  for (int field = 3; field < 39; ++field) {
    const std::size_t start = stat.find_first_not_of(' ');
    const std::size_t end = start == std::string_view::npos ? start : stat.find(' ', start);
    if (end == std::string_view::npos) return std::nullopt;
    stat.remove_prefix(end);
  }
  const std::optional<std::uint64_t> cpu = parse_number(stat);
  if (!cpu || *cpu > 1u << 30) return std::nullopt;
  task.cpu = static_cast<int>(*cpu);
  return task;
}

std::optional<StealTicks> parse_steal(std::string_view line) {
  if (!line.starts_with("cpu")) return std::nullopt;
  line.remove_prefix(3);
  // "cpu N user nice system idle iowait irq softirq steal ...": the sum of all
  // processors has no number.
  if (line.empty() || line.front() == ' ') return std::nullopt;
  const std::optional<std::uint64_t> cpu = parse_number(line);
  if (!cpu || *cpu > 1u << 30) return std::nullopt;
  std::optional<std::uint64_t> ticks;
  for (int field = 0; field < 8; ++field)
    if (!(ticks = parse_number(line))) return std::nullopt;
  return StealTicks{static_cast<int>(*cpu), *ticks};
}

TakenReading read_taken() {
  TakenReading reading;
  try {
    const File tasks("/proc/self/task");
    alignas(8) std::array<char, buffer_bytes> entries;
    ssize_t got;
    while (tasks.fd() >= 0 && (got = getdents64(tasks.fd(), entries.data(), entries.size())) > 0) {
      for (ssize_t offset = 0; offset < got;) {
        const auto* entry = reinterpret_cast<const dirent64*>(entries.data() + offset);
        offset += entry->d_reclen;
        std::string_view name = entry->d_name;
        const std::optional<std::uint64_t> tid = parse_number(name);
        if (!tid || !name.empty()) continue;  // "." and ".."
        if (const std::optional<ThreadClocks> clocks = read_thread(static_cast<int>(*tid)))
          reading.threads.push_back(*clocks);
      }
    }
    std::ranges::sort(reading.threads, {}, &ThreadClocks::tid);
    reading.read = !reading.threads.empty() && read_steal(reading.steal);
  } catch (const std::bad_alloc&) {
    reading.read = false;
  }
  return reading;
}

std::vector<ThreadTaken> taken_between(const TakenReading& before, const TakenReading& after) {
  std::vector<ThreadTaken> taken;
  if (!before.read || !after.read) return taken;
  for (const ThreadClocks& now : after.threads) {
    const auto then = std::ranges::lower_bound(before.threads, now.tid, {}, &ThreadClocks::tid);
    const ThreadClocks start = then != before.threads.end() && then->tid == now.tid ? *then : ThreadClocks{};
    const auto steal_at = [&](const TakenReading& reading) {
      return now.cpu >= 0 && static_cast<std::size_t>(now.cpu) < reading.steal.size() ? reading.steal[now.cpu] : 0.0;
    };
    const double waited = 1e-9 * static_cast<double>(now.waited - std::min(now.waited, start.waited));
    const bool ran = now.running || now.slices != start.slices;
    taken.push_back({now.cpu, waited + (ran ? std::max(0.0, steal_at(after) - steal_at(before)) : 0.0)});
  }
  return taken;
}

double most_taken(const std::vector<ThreadTaken>& taken) {
  double most = 0;
  for (const ThreadTaken& thread : taken) most = std::max(most, thread.seconds);
  return most;
}
