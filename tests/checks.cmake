# Checks that need a build of their own or an outside tool: the race check
# (SMOOTHING_SANITIZE=thread), the fuzzer (SMOOTHING_FUZZ) and memcheck
# (SMOOTHING_MEMCHECK). See cmake/checks.cmake; tools/run-tests makes each build.
set(checks_dir ${CMAKE_CURRENT_LIST_DIR}/checks)
# One program per version.
set(smoothing_programs "")
foreach(version IN LISTS SUITE_VERSIONS)
  list(APPEND smoothing_programs ${SUITE_VERSION_${version}_PROGRAM})
endforeach()

if(SMOOTHING_SANITIZE MATCHES "thread")
  # Archer sits beside LLVM's libomp.
  get_filename_component(libomp_dir "${OpenMP_omp_LIBRARY}" DIRECTORY)
  find_file(ARCHER_LIBRARY libarcher.so HINTS ${libomp_dir})
  # The symbolizer of the compiler's own LLVM, which sits beside the compiler
  # itself (clang++ is often a link to it) or carries its major version.
  get_filename_component(compiler_dir "${CMAKE_CXX_COMPILER}" REALPATH)
  get_filename_component(compiler_dir "${compiler_dir}" DIRECTORY)
  string(REGEX MATCH "^[0-9]+" llvm_major "${CMAKE_CXX_COMPILER_VERSION}")
  find_program(LLVM_SYMBOLIZER NAMES llvm-symbolizer llvm-symbolizer-${llvm_major}
               HINTS ${compiler_dir} NO_DEFAULT_PATH)
  find_program(LLVM_SYMBOLIZER NAMES llvm-symbolizer-${llvm_major} llvm-symbolizer)

  # The twin with the planted race: Version 2's own source, linked with a
  # merge that takes no lock.
  add_library(smoothing_version2_unlocked ${PROJECT_SOURCE_DIR}/${SUITE_VERSION_2_SOURCE}
                                          ${CMAKE_CURRENT_LIST_DIR}/racy/unlocked_merge.cpp)
  target_link_libraries(smoothing_version2_unlocked PUBLIC smoothing_frame OpenMP::OpenMP_CXX
                        PRIVATE smoothing_version2_loop)
  add_smoothing_program(smooth2-unlocked smoothing_version2_unlocked middle_cell)

  add_custom_target(race-check-programs)
  add_dependencies(race-check-programs ${smoothing_programs} smooth2-unlocked make-picture)
  foreach(program IN LISTS smoothing_programs ITEMS smooth2-unlocked)
    set(expect clean)
    if(program STREQUAL "smooth2-unlocked")
      set(expect race)
    endif()
    foreach(threads IN ITEMS 2 4 16)
      set(name race.${program}.${threads}threads)
      add_test(NAME ${name}
               COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${program}>
                       -DMAKE_PICTURE=$<TARGET_FILE:make-picture> -DTHREADS=${threads}
                       -DEXPECT=${expect} -DARCHER=${ARCHER_LIBRARY} -DSYMBOLIZER=${LLVM_SYMBOLIZER}
                       -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/${name} -P ${checks_dir}/race.cmake)
      set_tests_properties(${name} PROPERTIES LABELS race SKIP_REGULAR_EXPRESSION "SKIP: ")
      # A team of one thread per core or more runs alone.
      if(threads GREATER 4)
        set_tests_properties(${name} PROPERTIES RUN_SERIAL ON)
      endif()
    endforeach()
  endforeach()
endif()

# Memcheck of each smoothing program. trialdiv is left out: it allocates
# nothing, and its fixed count of primes up to 10^8 would take most of an hour
# under valgrind.
if(SMOOTHING_MEMCHECK)
  find_program(VALGRIND valgrind)
  add_custom_target(memcheck-programs)
  add_dependencies(memcheck-programs ${SUITE_PROGRAMS} make-picture)
  foreach(program IN LISTS SUITE_PROGRAMS)
    set(name memcheck.${program})
    add_test(NAME ${name}
             COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${program}>
                     -DMAKE_PICTURE=$<TARGET_FILE:make-picture> -DVALGRIND=${VALGRIND}
                     -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/${name} -P ${checks_dir}/memcheck.cmake)
    set_tests_properties(${name} PROPERTIES LABELS memcheck SKIP_REGULAR_EXPRESSION "SKIP: ")
  endforeach()
endif()

# A bounded run of the fuzzer of the PPM reader from the seed corpus of valid
# and broken files. What it finds goes to a folder in the build tree: new
# inputs to corpus/, a failing input to crash-* (to be made a unit test case).
if(SMOOTHING_FUZZ)
  set(SMOOTHING_FUZZ_SECONDS 60 CACHE STRING "How long the fuzz test runs, in seconds")
  add_executable(ppm_fuzz ${CMAKE_CURRENT_LIST_DIR}/fuzz/ppm_fuzz.cpp)
  target_link_libraries(ppm_fuzz PRIVATE test_support)
  target_link_options(ppm_fuzz PRIVATE -fsanitize=fuzzer)

  add_test(NAME fuzz.ppm_reader
           COMMAND ${CMAKE_COMMAND} -DFUZZER=$<TARGET_FILE:ppm_fuzz> -DSECONDS=${SMOOTHING_FUZZ_SECONDS}
                   -DDICTIONARY=${CMAKE_CURRENT_LIST_DIR}/fuzz/p3.dict
                   -DSEEDS=${CMAKE_CURRENT_LIST_DIR}/fuzz/seeds
                   -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/fuzz.ppm_reader -P ${checks_dir}/fuzz.cmake)
  set_tests_properties(fuzz.ppm_reader PROPERTIES LABELS fuzz TIMEOUT 600)
endif()
