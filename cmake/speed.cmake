# Optimisation. Release builds at -O3 whatever the cached Release flags say.
# The default build is portable: the window routine carries a path for each
# instruction set of the list below and takes the best one that the running
# processor has. SMOOTHING_NATIVE tunes all code for the building
# machine's processor (-march=native) as well; such binaries may not run on an
# older processor.
option(SMOOTHING_NATIVE "Tune the code for the building machine's processor (-march=native)" OFF)

add_compile_options($<$<CONFIG:Release>:-O3>)

# The flags that SMOOTHING_NATIVE adds; benchmarks that build an untuned
# reference take them away again.
set(SMOOTHING_TUNING_FLAGS "")
if(SMOOTHING_NATIVE)
  include(CheckCXXCompilerFlag)
  check_cxx_compiler_flag(-march=native SMOOTHING_HAS_MARCH_NATIVE)
  if(SMOOTHING_HAS_MARCH_NATIVE)
    set(SMOOTHING_TUNING_FLAGS -march=native)
  else()
    message(STATUS "SMOOTHING_NATIVE: ${CMAKE_CXX_COMPILER_ID} takes no -march=native; building untuned")
  endif()
endif()
add_compile_options(${SMOOTHING_TUNING_FLAGS})

# The window routine's paths beyond the plain loops, one line each, fastest
# first: its name, the processors it is built for (a pattern matched against
# CMAKE_SYSTEM_PROCESSOR), its source in smoothing/paths/, which defines its
# descriptor, and that source's instruction-set flags. The build carries the
# paths of its processor's architecture (SMOOTHING_WINDOW_PATHS, the plain path
# last) and makes the table of them (smoothing/paths/CMakeLists.txt); the program
# takes the first that the running processor has.
set(SMOOTHING_WINDOW_PATHS "")
function(window_path name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "ARCHITECTURE;SOURCE" "FLAGS")
  if(NOT CMAKE_SYSTEM_PROCESSOR MATCHES "${arg_ARCHITECTURE}")
    return()
  endif()
  set(SMOOTHING_WINDOW_PATHS ${SMOOTHING_WINDOW_PATHS} ${name} PARENT_SCOPE)
  set(SMOOTHING_WINDOW_PATH_${name}_SOURCE ${arg_SOURCE} PARENT_SCOPE)
  set(SMOOTHING_WINDOW_PATH_${name}_FLAGS ${arg_FLAGS} PARENT_SCOPE)
endfunction()

set(x86_64_processors "^(x86_64|AMD64|amd64)$")
window_path(avx512-vnni ARCHITECTURE ${x86_64_processors} SOURCE window_avx512_vnni.cpp
            FLAGS -mavx512f -mavx512bw -mavx512vnni)
window_path(avx2 ARCHITECTURE ${x86_64_processors} SOURCE window_avx2.cpp FLAGS -mavx2)
window_path(avx2-pairs ARCHITECTURE ${x86_64_processors} SOURCE window_avx2_pairs.cpp FLAGS -mavx2)
window_path(ssse3 ARCHITECTURE ${x86_64_processors} SOURCE window_ssse3.cpp FLAGS -mssse3)
window_path(sse2 ARCHITECTURE ${x86_64_processors} SOURCE window_sse2.cpp)
set(aarch64_processors "^(aarch64|arm64|ARM64)$")
window_path(neon-dotprod ARCHITECTURE ${aarch64_processors} SOURCE window_neon_dotprod.cpp
            FLAGS -march=armv8.2-a+dotprod)
window_path(neon ARCHITECTURE ${aarch64_processors} SOURCE window_neon.cpp)
list(APPEND SMOOTHING_WINDOW_PATHS plain)
