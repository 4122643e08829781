# Optimisation. Release builds at -O3 whatever the cached Release flags say,
# and, unless SMOOTHING_NATIVE is turned off, code tuned for the processor of
# the building machine: such binaries may not run on an older processor, so
# build portable ones with -DSMOOTHING_NATIVE=OFF.
option(SMOOTHING_NATIVE "Tune the code for the building machine's processor (-march=native)" ON)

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
