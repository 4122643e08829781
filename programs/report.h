// What each smoothing program prints. Run one after the other, smooth1,
// smooth2, smooth3 and smooth4 print one header line and one row of the table
// that compares the four placements of the parallel loop.
#pragma once

#include <cstdio>
#include <string_view>

#include "suite_table.h"

struct Report {
  // Prints the picture's size right after reading it.
  bool shows_opened_picture;
  // Printed, with a newline, after the filter; empty for the programs that
  // print no header (and so need no thread count).
  std::string_view header_line;
  // Prints the program's cell of the row, without a newline unless it ends
  // the row.
  void (*print_cell)(int thread_count, double seconds);
};

// The row's start with the thread count, and a cell, in the table's format
// (suite_table.h, from cmake/suite.cmake).
inline void print_row_start(int thread_count) {
  std::printf("%.*s%d", static_cast<int>(row_start.size()), row_start.data(), thread_count);
}
inline void print_table_cell(double seconds) {
  std::printf("%.*s%.*f", static_cast<int>(cell_start.size()), cell_start.data(), cell_decimals,
              seconds);
}

namespace reports {

inline constexpr Report smooth1{false, table_header, [](int threads, double seconds) {
                                  print_row_start(threads);
                                  print_table_cell(seconds);
                                }};

// The verbose build's cell: one tab and the seconds with six decimals.
inline constexpr Report smooth1_verbose{true, verbose_table_header, [](int threads, double seconds) {
                                          print_row_start(threads);
                                          std::printf("\t%5f", seconds);
                                        }};

inline constexpr Report middle_cell{false, {}, [](int, double seconds) { print_table_cell(seconds); }};

inline constexpr Report last_cell{false, {}, [](int, double seconds) {
                                    print_table_cell(seconds);
                                    std::putchar('\n');
                                  }};

}  // namespace reports
