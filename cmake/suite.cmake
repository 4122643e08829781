# The suite's programs and the versions of the filter they are built from,
# listed once with suite_program(); everything else (the version libraries,
# the programs, their tests and benchmarks, the table's header, the build
# record) is made from that list.
#
#   suite_program(NAME VERSION n REPORT report
#                 [SOURCE file TWIN plain_filter REGIONS_PER_PASS formula
#                  REGION_KIND kind SHARED_LOOP loop])
#
# REPORT names the program's report in bench/report.h. The first program of a
# version gives the version's SOURCE (from the repository's root), the plain
# loop nest of tools/benchmarks/plain_filter.h with the parallel loop at the
# same place (TWIN), and REGIONS_PER_PASS, the parallel regions that one pass
# enters, as a formula in rows, cols and radius (tools/sweeplib/record.py
# evaluates it). The sweep's cost model needs two more facts of a version:
# REGION_KIND, the empty region its regions are like (merge: the threads merge
# four sums under the lock; plain: they don't), and SHARED_LOOP, what its
# work-shared loop runs along (window_columns, window_rows, output_columns or
# output_rows), which caps how many threads get a share. The table has a
# column per version, in the list's order.
#
# suite_write_record() writes, once every target is defined, the build record
# <build>/suite.json and the header suite_table.h that the suite_table target
# puts on the include path.

set(SUITE_PASSES 5)
set(SUITE_RADIUS 8)
set(SUITE_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)
# The empty regions region-cost times, and the loops the sweep's report knows.
set(SUITE_REGION_KINDS merge plain)
set(SUITE_SHARED_LOOPS window_columns window_rows output_columns output_rows)

add_library(suite_table INTERFACE)
target_include_directories(suite_table INTERFACE ${SUITE_GENERATED_DIR})

function(suite_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg ""
                        "VERSION;REPORT;SOURCE;TWIN;REGIONS_PER_PASS;REGION_KIND;SHARED_LOOP" "")
  if(arg_UNPARSED_ARGUMENTS OR NOT arg_VERSION OR NOT arg_REPORT)
    message(FATAL_ERROR "suite_program(${name}): give VERSION and REPORT (${ARGN})")
  endif()
  set(version ${arg_VERSION})
  if(arg_SOURCE)
    if(version IN_LIST SUITE_VERSIONS)
      message(FATAL_ERROR "suite_program(${name}): version ${version} already has its source")
    endif()
    if(NOT arg_TWIN OR arg_REGIONS_PER_PASS STREQUAL "" OR NOT arg_REGION_KIND OR NOT arg_SHARED_LOOP)
      message(FATAL_ERROR "suite_program(${name}): a version's SOURCE needs its TWIN, REGIONS_PER_PASS, "
                          "REGION_KIND and SHARED_LOOP")
    endif()
    foreach(fact IN ITEMS REGION_KIND SHARED_LOOP)
      if(NOT arg_${fact} IN_LIST SUITE_${fact}S)
        list(JOIN SUITE_${fact}S ", " choices)
        message(FATAL_ERROR "suite_program(${name}): ${fact} is one of ${choices}, not ${arg_${fact}}")
      endif()
    endforeach()
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${arg_SOURCE})
      message(FATAL_ERROR "suite_program(${name}): no ${arg_SOURCE}")
    endif()
    set(SUITE_VERSIONS ${SUITE_VERSIONS} ${version} PARENT_SCOPE)
    set(SUITE_VERSION_${version}_PROGRAM ${name} PARENT_SCOPE)
    set(SUITE_VERSION_${version}_SOURCE ${arg_SOURCE} PARENT_SCOPE)
    set(SUITE_VERSION_${version}_TWIN ${arg_TWIN} PARENT_SCOPE)
    set(SUITE_VERSION_${version}_REGIONS_PER_PASS "${arg_REGIONS_PER_PASS}" PARENT_SCOPE)
    set(SUITE_VERSION_${version}_REGION_KIND ${arg_REGION_KIND} PARENT_SCOPE)
    set(SUITE_VERSION_${version}_SHARED_LOOP ${arg_SHARED_LOOP} PARENT_SCOPE)
  elseif(NOT version IN_LIST SUITE_VERSIONS)
    message(FATAL_ERROR "suite_program(${name}): version ${version} has no SOURCE yet")
  endif()
  set(SUITE_PROGRAMS ${SUITE_PROGRAMS} ${name} PARENT_SCOPE)
  set(SUITE_PROGRAM_${name}_VERSION ${version} PARENT_SCOPE)
  set(SUITE_PROGRAM_${name}_REPORT ${arg_REPORT} PARENT_SCOPE)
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

# The commit of the source tree and whether tracked files differ from it.
function(suite_source_state commit_out dirty_out)
  set(commit null)
  set(dirty false)
  find_package(Git QUIET)
  if(Git_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse HEAD WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    RESULT_VARIABLE status OUTPUT_VARIABLE head ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(status EQUAL 0)
      set(commit "\"${head}\"")
      execute_process(COMMAND ${GIT_EXECUTABLE} status --porcelain --untracked-files=no
                      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE changes ERROR_QUIET)
      if(NOT changes STREQUAL "")
        set(dirty true)
      endif()
    endif()
  endif()
  set(${commit_out} ${commit} PARENT_SCOPE)
  set(${dirty_out} ${dirty} PARENT_SCOPE)
endfunction()

function(suite_write_record)
  # The header lines of smooth1 and of its verbose build.
  list(TRANSFORM SUITE_VERSIONS PREPEND Version OUTPUT_VARIABLE columns)
  list(JOIN columns "\t" columns)
  set(header "                   \t\t${columns}")
  set(verbose_header "                     ${columns}")

  suite_json_string(header_json "${header}")
  suite_json_string(verbose_header_json "${verbose_header}")
  set(program_items "")
  foreach(program IN LISTS SUITE_PROGRAMS)
    list(APPEND program_items
         "{\"${program}\", ${SUITE_PROGRAM_${program}_VERSION}, \"${SUITE_PROGRAM_${program}_REPORT}\"}")
  endforeach()
  list(JOIN program_items ",\n    " program_items)
  file(CONFIGURE OUTPUT ${SUITE_GENERATED_DIR}/suite_table.h @ONLY CONTENT [[
// Made by CMake from the suite's list of programs (cmake/suite.cmake).
#pragma once

#include <string_view>

// The table's header line as smooth1 prints it, and as its verbose build does.
inline constexpr std::string_view table_header = @header_json@;
inline constexpr std::string_view verbose_table_header = @verbose_header_json@;

// The programs in the list's order, with their versions and their reports
// (named as in bench/report.h).
struct SuiteProgram {
  const char* name;
  int version;
  std::string_view report;
};
inline constexpr SuiteProgram suite_programs[] = {
    @program_items@};
]])

  set(programs "")
  foreach(program IN LISTS SUITE_PROGRAMS)
    set(version ${SUITE_PROGRAM_${program}_VERSION})
    suite_json_string(source "${SUITE_VERSION_${version}_SOURCE}")
    suite_json_string(report "${SUITE_PROGRAM_${program}_REPORT}")
    suite_json_string(regions "${SUITE_VERSION_${version}_REGIONS_PER_PASS}")
    list(APPEND programs "    {\"name\": \"${program}\", \"version\": ${version}, \"source\": ${source}, \
\"report\": ${report},\n     \"regions_per_pass\": ${regions},\n     \
\"region_kind\": \"${SUITE_VERSION_${version}_REGION_KIND}\", \
\"shared_loop\": \"${SUITE_VERSION_${version}_SHARED_LOOP}\",\n     \"path\": \"$<TARGET_FILE:${program}>\"}")
  endforeach()
  list(JOIN programs ",\n" programs)

  set(tools "")
  foreach(tool IN ITEMS make-picture region-cost window-path)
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
  suite_source_state(commit dirty)

  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/suite.json CONTENT "{
  \"format\": 1,
  \"source\": {\"commit\": ${commit}, \"dirty\": ${dirty}},
  \"build_type\": ${build_type},
  \"compiler\": {\"id\": \"${CMAKE_CXX_COMPILER_ID}\", \"version\": \"${CMAKE_CXX_COMPILER_VERSION}\", \
\"path\": ${compiler_path}},
  \"openmp\": {\"version\": \"${OpenMP_CXX_VERSION}\", \"spec_date\": \"${OpenMP_CXX_SPEC_DATE}\",
             \"flags\": ${openmp_flags}, \"libraries\": ${openmp_libraries}},
  \"filter_flags\": ${flags},
  \"window_paths\": ${window_paths},
  \"passes\": ${SUITE_PASSES}, \"radius\": ${SUITE_RADIUS},
  \"header\": ${header_json},
  \"programs\": [
${programs}
  ],
  \"tools\": {
    ${tools}
  }
}
")
endfunction()
