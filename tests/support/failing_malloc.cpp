// Preloaded into a program under test to make one allocation fail: the
// FAIL_MALLOC_NTH-th malloc of exactly FAIL_MALLOC_SIZE bytes returns null.
// Lets the tests reach the out-of-memory roads of a real run.
#include <cerrno>
#include <cstddef>
#include <cstdlib>

extern "C" void* __libc_malloc(std::size_t size);

namespace {

struct Failure {
  std::size_t size = 0;
  long nth = 0;
  long seen = 0;
};

Failure& planned_failure() {
  static Failure failure = [] {
    Failure planned;
    if (const char* size = std::getenv("FAIL_MALLOC_SIZE")) planned.size = std::strtoull(size, nullptr, 10);
    if (const char* nth = std::getenv("FAIL_MALLOC_NTH")) planned.nth = std::strtol(nth, nullptr, 10);
    return planned;
  }();
  return failure;
}

}  // namespace

extern "C" void* malloc(std::size_t size) {
  Failure& failure = planned_failure();
  if (failure.nth > 0 && size == failure.size && ++failure.seen == failure.nth) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_malloc(size);
}
