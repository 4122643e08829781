# Checking builds, each in a build folder of its own (tools/run-tests makes
# them):
#   SMOOTHING_SANITIZE=address,undefined  memory errors, leaks and undefined
#                                         behaviour, with either compiler;
#   SMOOTHING_SANITIZE=thread             data races; clang++ only, since the
#                                         sanitizer understands OpenMP's
#                                         synchronisation only in LLVM's libomp
#                                         with its Archer tool loaded;
#   SMOOTHING_FUZZ=ON                     the coverage-guided fuzzer of the PPM
#                                         reader (clang++'s libFuzzer), meant
#                                         with SMOOTHING_SANITIZE=address,undefined;
#   SMOOTHING_MEMCHECK=ON                 the programs under valgrind's memcheck,
#                                         in an untuned build (SMOOTHING_NATIVE=OFF):
#                                         valgrind can't decode every instruction
#                                         a tuned build may hold, AVX-512 among them.
#                                         Code that picks its instruction set at run
#                                         time is safe there: the processor that
#                                         valgrind shows the program has no AVX-512.
set(SMOOTHING_SANITIZE "" CACHE STRING "Sanitizers for the whole build, as a -fsanitize= list")
option(SMOOTHING_FUZZ "Build the fuzzer of the PPM reader (clang++ only)" OFF)
option(SMOOTHING_MEMCHECK "Add the tests that run the programs under valgrind's memcheck" OFF)

if(SMOOTHING_MEMCHECK)
  if(SMOOTHING_SANITIZE OR SMOOTHING_FUZZ)
    message(FATAL_ERROR "SMOOTHING_MEMCHECK needs a build without sanitizers: valgrind can't run them")
  endif()
  if(SMOOTHING_NATIVE)
    message(FATAL_ERROR "SMOOTHING_MEMCHECK needs -DSMOOTHING_NATIVE=OFF: valgrind can't decode "
                        "every instruction of a build tuned for this processor (AVX-512 among them)")
  endif()
endif()

if(SMOOTHING_SANITIZE)
  if(SMOOTHING_SANITIZE MATCHES "thread" AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "SMOOTHING_SANITIZE=thread needs clang++ with LLVM's libomp")
  endif()
  # Every report ends the program with a failure, so no test passes with one.
  add_compile_options(-fsanitize=${SMOOTHING_SANITIZE} -fno-sanitize-recover=all
                      -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=${SMOOTHING_SANITIZE} -fno-sanitize-recover=all)
  # GCC warns falsely of unset values in sanitized code (its manual says so).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-maybe-uninitialized)
  endif()
endif()

if(SMOOTHING_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "SMOOTHING_FUZZ needs clang++ (libFuzzer)")
  endif()
  # Coverage feedback from all the code; only the fuzzer links libFuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
