// An OMPT tool that counts the parallel regions a program begins and, when the
// runtime shuts down, writes the count and a newline to the file that
// REGION_COUNT_FILE names. A runtime with the OMPT interface (LLVM's libomp)
// loads it through OMP_TOOL_LIBRARIES; the build record's test compares the
// count with the record's. A runtime that can't promise the callback on every
// region gets no tool, and so no file.
#include <omp-tools.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

// The callbacks get no pointer of the tool's own, so the count is the
// library's: one per process, as the runtime is.
std::atomic<long> regions_begun{0};

void count_region(ompt_data_t*, const ompt_frame_t*, ompt_data_t*, unsigned int, int, const void*) {
  regions_begun.fetch_add(1, std::memory_order_relaxed);
}

int initialize(ompt_function_lookup_t lookup, int, ompt_data_t*) {
  const auto set_callback = reinterpret_cast<ompt_set_callback_t>(lookup("ompt_set_callback"));
  return set_callback != nullptr &&
         set_callback(ompt_callback_parallel_begin, reinterpret_cast<ompt_callback_t>(&count_region)) ==
             ompt_set_always;
}

void finalize(ompt_data_t*) {
  const char* path = std::getenv("REGION_COUNT_FILE");
  if (path == nullptr) return;
  if (std::FILE* file = std::fopen(path, "w")) {
    std::fprintf(file, "%ld\n", regions_begun.load());
    std::fclose(file);
  }
}

}  // namespace

extern "C" ompt_start_tool_result_t* ompt_start_tool(unsigned int, const char*) {
  static ompt_start_tool_result_t tool{&initialize, &finalize, {}};
  return &tool;
}
