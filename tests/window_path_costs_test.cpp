// The window benchmark's entries of the paths: their probes of the core's
// rates, on every path of the build and every path kept to compare with.
#include "window_path_costs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "window_paths.h"

// A path, in the tests' names and messages, by its name.
void PrintTo(WindowPath path, std::ostream* out) { *out << window_path_name(path); }

namespace {

std::vector<WindowPath> benchmarked_paths() {
  std::vector<WindowPath> paths(window_paths().begin(), window_paths().end());
  paths.insert(paths.end(), compared_window_paths().begin(), compared_window_paths().end());
  return paths;
}

class EveryBenchmarkedPath : public ::testing::TestWithParam<WindowPath> {
 protected:
  void SetUp() override {
    const char* why = nullptr;
    if (!window_path_runs(GetParam(), &why))
      GTEST_SKIP() << window_path_name(GetParam()) << ": " << why;
  }
};

// A path's probes of the core's rates run on every processor that runs the
// path (an instruction beyond the path's own would stop the test), and a
// path that measures its multiplies measures its loads too, which its bound
// also needs. A path without an entry is benchmarked without a bound.
TEST_P(EveryBenchmarkedPath, ProbesTheCoresRatesWithItsOwnInstructions) {
  const WindowPathCosts* costs = window_path_costs(GetParam());
  if (costs == nullptr) GTEST_SKIP() << "no entry: no bound";
  EXPECT_GT(costs->multiplies_per_term_sample, 0);
  // So does the probe of the fastest byte multiply-add of its instruction set.
  if (costs->fastest_byte_multiply.probe != nullptr) {
    EXPECT_GT(costs->fastest_byte_multiply.products, 0);
    costs->fastest_byte_multiply.probe(3);
  }
  if (costs->multiply_probe == nullptr) {
    EXPECT_EQ(costs->load_probe, nullptr);
    return;
  }
  ASSERT_NE(costs->load_probe, nullptr);
  ASSERT_GT(costs->load_bytes, 0);
  ASSERT_LE(costs->load_bytes, 64);
  alignas(64) static const std::uint8_t lines[probe_per_round * 64] = {};
  costs->multiply_probe(3);
  costs->load_probe(3, lines);
}

INSTANTIATE_TEST_SUITE_P(Paths, EveryBenchmarkedPath, ::testing::ValuesIn(benchmarked_paths()),
                         [](const ::testing::TestParamInfo<WindowPath>& info) {
                           std::string name = window_path_name(info.param);
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

}  // namespace
