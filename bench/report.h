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

namespace reports {

inline constexpr Report smooth1{
    false, table_header,
    [](int threads, double seconds) { std::printf("Numero de hilos: %d\t\t%3.3f", threads, seconds); }};

inline constexpr Report smooth1_verbose{
    true, verbose_table_header,
    [](int threads, double seconds) { std::printf("Numero de hilos: %d\t%5f", threads, seconds); }};

inline constexpr Report middle_cell{
    false, {}, [](int, double seconds) { std::printf("\t\t%3.3f", seconds); }};

inline constexpr Report last_cell{
    false, {}, [](int, double seconds) { std::printf("\t\t%3.3f\n", seconds); }};

}  // namespace reports
