# Optimisation. Release builds at -O3 whatever the cached Release flags say.
# The default build is portable: the window routine carries a path for each
# instruction set in SMOOTHING_WINDOW_PATHS and takes the best one that the
# running processor has. SMOOTHING_NATIVE tunes all code for the building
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

# The window routine's paths, fastest first, that this build carries, and the
# instruction-set flags of the source of each (smoothing/CMakeLists.txt).
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(SMOOTHING_WINDOW_PATHS avx512-vnni avx2 sse2 plain)
else()
  set(SMOOTHING_WINDOW_PATHS plain)
endif()
