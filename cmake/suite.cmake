# The suite's programs and the versions of the filter they are built from,
# listed once with suite_program(); everything else (the version libraries,
# the programs, their tests and benchmarks, the table's header, the build
# record) is made from that list.
#
#   suite_program(NAME VERSION n SOURCE file SHARED_LOOP loop)
#   suite_program(NAME VERSION n REPORT report)
#
# The first program of a version gives the version's SOURCE (from the
# repository's root) and SHARED_LOOP, the loop its parallel region
# work-shares; what follows from that loop stands in the table of
# suite_shared_loop() lines below. The programs of the versions' SOURCE lines
# print one row of the table, a column per version in the list's order: the
# first prints the header and the row's start with its cell (report smooth1),
# the last ends the row (last_cell), the others print their cell
# (middle_cell). Any other program of a version, such as a second build with
# a report of its own, names its REPORT (one of programs/report.h). A version
# whose loop has a plain twin in tools/benchmarks/plain_filter.h is benchmarked
# beside it, one whose loop has none alone.
#
# suite_write_record() writes, once every target is defined, the build record
# <build>/suite.json and the header suite_table.h that the suite_table target
# puts on the include path; each build then writes the record's source state
# anew (cmake/source_state.cmake).

# The filter's passes and radius, which the programs run (suite_table.h) and the
# build record holds.
set(SUITE_PASSES 5)
set(SUITE_RADIUS 8)
# A row of the programs' table: its start with the thread count, then one cell
# per version, its start and the seconds with CELL_DECIMALS decimals. The
# programs print it (programs/report.h, through suite_table.h); the record
# carries it for the tools that read their output.
set(SUITE_ROW_START "Numero de hilos: ")
set(SUITE_CELL_START "\t\t")
set(SUITE_CELL_DECIMALS 3)
# The largest radius the filter takes, as the kernel's header defines it.
file(STRINGS ${PROJECT_SOURCE_DIR}/smoothing/kernel.h SUITE_MAX_RADIUS
     REGEX "^inline constexpr int max_radius = [0-9]+;$")
string(REGEX REPLACE "[^0-9]" "" SUITE_MAX_RADIUS "${SUITE_MAX_RADIUS}")
if(SUITE_MAX_RADIUS STREQUAL "" OR SUITE_RADIUS LESS 0 OR SUITE_RADIUS GREATER SUITE_MAX_RADIUS)
  message(FATAL_ERROR "the suite's radius ${SUITE_RADIUS} is not within smoothing/kernel.h's max_radius "
                      "'${SUITE_MAX_RADIUS}'")
endif()
set(SUITE_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)

# What follows from the loop that a version work-shares, one line per loop:
#
#   suite_shared_loop(loop region_kind regions_per_pass span axis)
#
# region_kind: the empty region its regions are like, one that region-cost
# times (tools/sweeplib/model/empty_regions.h): merge, the threads merge four sums
# under the lock, so the version links smoothing_merge; plain, they don't.
# regions_per_pass: the parallel regions one pass enters, one of the counts
# that the tools compute by name (tools/sweeplib/record.py, REGION_COUNTS).
# span and axis: what the loop runs along, which caps how many threads get a
# share: the taps of one window (window) or the whole picture (output), along
# its rows or its columns. A version whose loop spans the output computes its
# pixels by the stretch routine, and only such a version's pass loop makes the
# rows that routine keeps for each thread (smoothing/CMakeLists.txt).
function(suite_shared_loop loop region_kind regions_per_pass span axis)
  if(NOT span MATCHES "^(window|output)$" OR NOT axis MATCHES "^(rows|columns)$")
    message(FATAL_ERROR "suite_shared_loop(${loop}): span is window or output, axis rows or columns")
  endif()
  set(SUITE_SHARED_LOOPS ${SUITE_SHARED_LOOPS} ${loop} PARENT_SCOPE)
  set(SUITE_SHARED_LOOP_${loop}_REGION_KIND ${region_kind} PARENT_SCOPE)
  set(SUITE_SHARED_LOOP_${loop}_REGIONS_PER_PASS ${regions_per_pass} PARENT_SCOPE)
  set(SUITE_SHARED_LOOP_${loop}_SPAN ${span} PARENT_SCOPE)
  set(SUITE_SHARED_LOOP_${loop}_AXIS ${axis} PARENT_SCOPE)
endfunction()

#                 loop           region regions_per_pass          span   axis
suite_shared_loop(window_columns merge  window_rows_of_each_pixel window columns)
suite_shared_loop(window_rows    merge  pixels                    window rows)
suite_shared_loop(output_columns plain  rows                      output columns)
suite_shared_loop(output_rows    plain  one                       output rows)

add_library(suite_table INTERFACE)
target_include_directories(suite_table INTERFACE ${SUITE_GENERATED_DIR})

# The parts of a filter call's time that a measured call reports, one line per
# part, bottom to top as the figure stacks them:
#
#   suite_part(name word colour)
#
# name: the part's name in the C++ (a member of FilterParts, which
# smoothing/filter_parts.cpp measures), the build record and the tools; word:
# how the programs' parts line names it; colour: its colour in the figure.
# suite_parts.h, on the suite_table target's include path, carries the table
# for the C++; the build record carries it for the tools.
function(suite_part name word colour)
  if(NOT name MATCHES "^[a-z_]+$" OR NOT word MATCHES "^[a-z]+$"
     OR NOT colour MATCHES "^#[0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f]$")
    message(FATAL_ERROR "suite_part(${name} ${word} ${colour}): a name of a-z and _, a word of a-z, a colour "
                        "#rrggbb")
  endif()
  set(SUITE_PARTS ${SUITE_PARTS} ${name} PARENT_SCOPE)
  set(SUITE_PART_${name}_WORD ${word} PARENT_SCOPE)
  set(SUITE_PART_${name}_COLOUR ${colour} PARENT_SCOPE)
endfunction()

#          name      word          colour
suite_part(startup   arranque      "#f0d890")
suite_part(serial    secuencial    "#e0a030")
suite_part(regions   regiones      "#c04040")
suite_part(lock      cerrojo       "#8040b0")
suite_part(imbalance desequilibrio "#40a0a0")
suite_part(work      trabajo       "#4060c0")
suite_part(taken     tomado        "#505050")

set(part_members "")
set(part_items "")
foreach(part IN LISTS SUITE_PARTS)
  string(APPEND part_members "  double ${part} = 0;\n")
  list(APPEND part_items "{\"${part}\", \"${SUITE_PART_${part}_WORD}\", &FilterParts::${part}}")
endforeach()
list(JOIN part_items ",\n    " part_items)
file(CONFIGURE OUTPUT ${SUITE_GENERATED_DIR}/suite_parts.h @ONLY CONTENT [[
// Made by CMake from the suite's table of parts (cmake/suite.cmake).
#pragma once

// The parts of a Filtro call's time, in seconds; they add up to the call's time.
struct FilterParts {
@part_members@};

// Each part in the table's order: its name, the word the programs' parts line
// names it by, and where FilterParts holds it.
struct SuitePart {
  const char* name;
  const char* word;
  double FilterParts::*seconds;
};
inline constexpr SuitePart suite_parts[] = {
    @part_items@};
]])

function(suite_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "VERSION;REPORT;SOURCE;SHARED_LOOP" "")
  if(arg_UNPARSED_ARGUMENTS OR NOT arg_VERSION)
    message(FATAL_ERROR "suite_program(${name}): give VERSION (${ARGN})")
  endif()
  set(version ${arg_VERSION})
  set(report ${arg_REPORT})
  if(arg_SOURCE)
    if(version IN_LIST SUITE_VERSIONS)
      message(FATAL_ERROR "suite_program(${name}): version ${version} already has its source")
    endif()
    if(NOT arg_SHARED_LOOP IN_LIST SUITE_SHARED_LOOPS)
      list(JOIN SUITE_SHARED_LOOPS ", " choices)
      message(FATAL_ERROR "suite_program(${name}): SHARED_LOOP is one of ${choices}, not '${arg_SHARED_LOOP}'")
    endif()
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${arg_SOURCE})
      message(FATAL_ERROR "suite_program(${name}): no ${arg_SOURCE}")
    endif()
    if(report)
      message(FATAL_ERROR "suite_program(${name}): a version's first program prints its cell of the "
                          "row, so it takes no REPORT")
    endif()
    # The row's cells follow the order of the lines: this version's comes last
    # until another follows it.
    if(NOT SUITE_VERSIONS)
      set(report smooth1)
    else()
      set(report last_cell)
      if(SUITE_ROW_END)
        set(SUITE_PROGRAM_${SUITE_ROW_END}_REPORT middle_cell PARENT_SCOPE)
      endif()
      set(SUITE_ROW_END ${name} PARENT_SCOPE)
    endif()
    set(loop ${arg_SHARED_LOOP})
    set(SUITE_VERSIONS ${SUITE_VERSIONS} ${version} PARENT_SCOPE)
    set(SUITE_VERSION_${version}_PROGRAM ${name} PARENT_SCOPE)
    set(SUITE_VERSION_${version}_SOURCE ${arg_SOURCE} PARENT_SCOPE)
    set(SUITE_VERSION_${version}_SHARED_LOOP ${loop} PARENT_SCOPE)
    set(SUITE_VERSION_${version}_REGION_KIND ${SUITE_SHARED_LOOP_${loop}_REGION_KIND} PARENT_SCOPE)
    set(SUITE_VERSION_${version}_REGIONS_PER_PASS ${SUITE_SHARED_LOOP_${loop}_REGIONS_PER_PASS} PARENT_SCOPE)
    set(SUITE_VERSION_${version}_SPAN ${SUITE_SHARED_LOOP_${loop}_SPAN} PARENT_SCOPE)
    set(SUITE_VERSION_${version}_AXIS ${SUITE_SHARED_LOOP_${loop}_AXIS} PARENT_SCOPE)
  elseif(arg_SHARED_LOOP)
    message(FATAL_ERROR "suite_program(${name}): SHARED_LOOP goes with the version's SOURCE")
  elseif(NOT version IN_LIST SUITE_VERSIONS)
    message(FATAL_ERROR "suite_program(${name}): version ${version} has no SOURCE yet")
  elseif(NOT report)
    message(FATAL_ERROR "suite_program(${name}): a version's second program names its REPORT")
  endif()
  set(SUITE_PROGRAMS ${SUITE_PROGRAMS} ${name} PARENT_SCOPE)
  set(SUITE_PROGRAM_${name}_VERSION ${version} PARENT_SCOPE)
  set(SUITE_PROGRAM_${name}_REPORT ${report} PARENT_SCOPE)
endfunction()

# `text` as a JSON string, quotes included.
function(suite_json_string out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  string(REPLACE "\t" "\\t" text "${text}")
  string(REPLACE "\n" "\\n" text "${text}")
  set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

# The items of a CMake list as a JSON array of strings.
function(suite_json_strings out)
  set(items "")
  foreach(item IN LISTS ARGN)
    suite_json_string(item "${item}")
    list(APPEND items "${item}")
  endforeach()
  list(JOIN items ", " items)
  set(${out} "[${items}]" PARENT_SCOPE)
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/source_state.cmake)

function(suite_write_record)
  # The header lines of smooth1 and of its verbose build.
  list(TRANSFORM SUITE_VERSIONS PREPEND Version OUTPUT_VARIABLE columns)
  list(JOIN columns "\t" columns)
  set(header "                   \t\t${columns}")
  set(verbose_header "                     ${columns}")

  suite_json_string(header_json "${header}")
  suite_json_string(row_start_json "${SUITE_ROW_START}")
  suite_json_string(cell_start_json "${SUITE_CELL_START}")
  suite_json_string(verbose_header_json "${verbose_header}")
  set(program_items "")
  foreach(program IN LISTS SUITE_PROGRAMS)
    list(APPEND program_items
         "{\"${program}\", ${SUITE_PROGRAM_${program}_VERSION}, \"${SUITE_PROGRAM_${program}_REPORT}\", \
\"${SUITE_VERSION_${SUITE_PROGRAM_${program}_VERSION}_SPAN}\"}")
  endforeach()
  list(JOIN program_items ",\n    " program_items)
  file(CONFIGURE OUTPUT ${SUITE_GENERATED_DIR}/suite_table.h @ONLY CONTENT [[
// Made by CMake from the suite's list of programs (cmake/suite.cmake).
#pragma once

#include <string_view>

// The filter's passes and radius.
inline constexpr int suite_passes = @SUITE_PASSES@;
inline constexpr int suite_radius = @SUITE_RADIUS@;

// The table's header line as smooth1 prints it, and as its verbose build does.
inline constexpr std::string_view table_header = @header_json@;
inline constexpr std::string_view verbose_table_header = @verbose_header_json@;

// A row of the table: its start with the thread count, then one cell per
// version, its start and the seconds with cell_decimals decimals.
inline constexpr std::string_view row_start = @row_start_json@;
inline constexpr std::string_view cell_start = @cell_start_json@;
inline constexpr int cell_decimals = @SUITE_CELL_DECIMALS@;

// The programs in the list's order, with their versions, their reports
// (named as in programs/report.h) and the span of their version's loop.
struct SuiteProgram {
  const char* name;
  int version;
  std::string_view report;
  std::string_view span;
};
inline constexpr SuiteProgram suite_programs[] = {
    @program_items@};
]])

  set(programs "")
  foreach(program IN LISTS SUITE_PROGRAMS)
    set(version ${SUITE_PROGRAM_${program}_VERSION})
    suite_json_string(source "${SUITE_VERSION_${version}_SOURCE}")
    suite_json_string(report "${SUITE_PROGRAM_${program}_REPORT}")
    list(APPEND programs "    {\"name\": \"${program}\", \"version\": ${version}, \"source\": ${source}, \
\"report\": ${report},\n     \"regions_per_pass\": \"${SUITE_VERSION_${version}_REGIONS_PER_PASS}\",\n     \
\"region_kind\": \"${SUITE_VERSION_${version}_REGION_KIND}\", \
\"shared_loop\": \"${SUITE_VERSION_${version}_SHARED_LOOP}\",\n     \"path\": \"$<TARGET_FILE:${program}>\"}")
  endforeach()
  list(JOIN programs ",\n" programs)

  set(shared_loops "")
  foreach(loop IN LISTS SUITE_SHARED_LOOPS)
    list(APPEND shared_loops "\"${loop}\": {\"region_kind\": \"${SUITE_SHARED_LOOP_${loop}_REGION_KIND}\", \
\"regions_per_pass\": \"${SUITE_SHARED_LOOP_${loop}_REGIONS_PER_PASS}\", \
\"span\": \"${SUITE_SHARED_LOOP_${loop}_SPAN}\", \"axis\": \"${SUITE_SHARED_LOOP_${loop}_AXIS}\"}")
  endforeach()
  list(JOIN shared_loops ",\n    " shared_loops)

  set(parts "")
  foreach(part IN LISTS SUITE_PARTS)
    list(APPEND parts "{\"name\": \"${part}\", \"word\": \"${SUITE_PART_${part}_WORD}\", \
\"colour\": \"${SUITE_PART_${part}_COLOUR}\"}")
  endforeach()
  list(JOIN parts ",\n    " parts)

  set(tools "")
  foreach(tool IN ITEMS make-picture region-cost model-parts core-pairs window-path)
    if(TARGET ${tool})
      string(REPLACE "-" "_" key ${tool})
      list(APPEND tools "\"${key}\": \"$<TARGET_FILE:${tool}>\"")
    endif()
  endforeach()
  list(JOIN tools ",\n    " tools)

  string(TOUPPER "${CMAKE_BUILD_TYPE}" build_type)
  set(flags ${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${build_type}}
      "$<JOIN:$<TARGET_PROPERTY:smoothing_frame,COMPILE_OPTIONS>, >"
      ${CMAKE_CXX${CMAKE_CXX_STANDARD}_STANDARD_COMPILE_OPTION} ${OpenMP_CXX_FLAGS})
  list(JOIN flags " " flags)
  suite_json_string(flags "${flags}")
  suite_json_string(build_type "${CMAKE_BUILD_TYPE}")
  suite_json_string(compiler_path "${CMAKE_CXX_COMPILER}")
  suite_json_string(openmp_flags "${OpenMP_CXX_FLAGS}")
  suite_json_strings(openmp_libraries ${OpenMP_CXX_LIBRARIES})
  suite_json_strings(window_paths ${SMOOTHING_WINDOW_PATHS})
  find_package(Git QUIET)
  suite_source_state(source ${PROJECT_SOURCE_DIR} "${GIT_EXECUTABLE}")

  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/suite.json CONTENT "{
  \"format\": 1,
  \"source\": ${source},
  \"build_type\": ${build_type},
  \"compiler\": {\"id\": \"${CMAKE_CXX_COMPILER_ID}\", \"version\": \"${CMAKE_CXX_COMPILER_VERSION}\", \
\"path\": ${compiler_path}},
  \"openmp\": {\"version\": \"${OpenMP_CXX_VERSION}\", \"spec_date\": \"${OpenMP_CXX_SPEC_DATE}\",
             \"flags\": ${openmp_flags}, \"libraries\": ${openmp_libraries}},
  \"filter_flags\": ${flags},
  \"window_paths\": ${window_paths},
  \"passes\": ${SUITE_PASSES}, \"radius\": ${SUITE_RADIUS}, \"max_radius\": ${SUITE_MAX_RADIUS},
  \"shared_loops\": {
    ${shared_loops}
  },
  \"header\": ${header_json},
  \"row_start\": ${row_start_json}, \"cell_start\": ${cell_start_json}, \"cell_decimals\": ${SUITE_CELL_DECIMALS},
  \"reports_time\": true, \"reports_parts\": true, \"reports_taken\": true,
  \"parts\": [
    ${parts}
  ],
  \"programs\": [
${programs}
  ],
  \"tools\": {
    ${tools}
  }
}
")
  # The source state once more at every build, before the programs are built.
  add_custom_target(suite_source_state ALL
                    COMMAND ${CMAKE_COMMAND} -DRECORD=${PROJECT_BINARY_DIR}/suite.json -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
                            -DGIT=${GIT_EXECUTABLE} -P ${PROJECT_SOURCE_DIR}/cmake/source_state.cmake
                    VERBATIM)
  foreach(program IN LISTS SUITE_PROGRAMS)
    add_dependencies(${program} suite_source_state)
  endforeach()
endfunction()
