// The static block schedule by which every work-shared loop of the filter is
// divided among the threads of a region.
#pragma once

#include <algorithm>
#include <cstdint>

// Thread `thread` of `threads` takes iterations [begin, end) of a loop of n:
// consecutive blocks of ceil(n / threads), the last one shorter, none for the
// threads behind it.
struct BlockRange {
  int begin;
  int end;
  constexpr bool empty() const { return begin >= end; }
};

constexpr BlockRange block_range(int n, int threads, int thread) {
  std::int64_t block = n / threads;
  if (block * threads != n) ++block;
  const std::int64_t begin = thread * block;
  const std::int64_t end = std::min<std::int64_t>(begin + block, n);
  return {static_cast<int>(begin), static_cast<int>(end)};
}
