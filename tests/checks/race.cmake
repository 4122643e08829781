# Runs one smoothing program built with ThreadSanitizer on small pictures of
# several shapes with THREADS threads, Archer loaded into LLVM's libomp.
#   EXPECT=clean  every run exits 0 and the sanitizer reports nothing, also
#                 when the run measures its parts (SMOOTHING_REPORT_PARTS);
#   EXPECT=race   the sanitizer reports a data race (the planted-fault twin).
# Arguments: PROGRAM, MAKE_PICTURE, THREADS, EXPECT, ARCHER, WORK_DIR, and
# SYMBOLIZER, LLVM's llvm-symbolizer, which names the functions of a report
# (empty when none was found: the sanitizer then looks for one itself).
if(NOT EXISTS "${ARCHER}")
  message("SKIP: no Archer library (libarcher.so) beside LLVM's libomp")
  return()
endif()

# Archer's notice that it is loaded: without it the sanitizer can't see
# OpenMP's synchronisation and the check would mean nothing.
set(archer_notice "Archer detected OpenMP application with TSan, supplying OpenMP synchronization semantics\n")

set(ENV{OMP_NUM_THREADS} ${THREADS})
set(ENV{OMP_TOOL_LIBRARIES} ${ARCHER})
set(ENV{ARCHER_OPTIONS} "verbose=1")
# libomp itself is not instrumented; Archer reports its synchronisation instead.
set(tsan_options ignore_noninstrumented_modules=1 halt_on_error=1 exitcode=66)
if(SYMBOLIZER)
  list(APPEND tsan_options external_symbolizer_path=${SYMBOLIZER})
endif()
list(JOIN tsan_options " " tsan_options)
set(ENV{TSAN_OPTIONS} "${tsan_options}")

# rows x cols: one pixel, one row, one column, every window clipped on both
# sides, and full 17 x 17 windows inside (17 window rows over 16 threads).
# Kept tiny: Version 1 enters about 17 regions per pixel and pass, and each
# costs far more under the sanitizer.
set(measurings off)
if(EXPECT STREQUAL "clean")
  list(APPEND measurings parts)
endif()
foreach(measuring IN LISTS measurings)
  if(measuring STREQUAL "parts")
    set(ENV{SMOOTHING_REPORT_PARTS} 1)
  endif()
  foreach(shape IN ITEMS 1x1 1x12 12x1 10x13 18x19)
    string(REPLACE "x" ";" size ${shape})
    list(GET size 0 rows)
    list(GET size 1 cols)
    set(dir "${WORK_DIR}/${shape}")
    file(REMOVE_RECURSE "${dir}")
    file(MAKE_DIRECTORY "${dir}")
    execute_process(COMMAND ${MAKE_PICTURE} ${cols} ${rows} Zelbo.ppm WORKING_DIRECTORY "${dir}"
                    RESULT_VARIABLE made)
    if(NOT made STREQUAL "0")
      message(FATAL_ERROR "make-picture failed for ${shape}: ${made}")
    endif()

    execute_process(COMMAND ${PROGRAM} WORKING_DIRECTORY "${dir}"
                    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    # Archer prints its notice on standard output.
    string(FIND "${out}" "${archer_notice}" notice_at)
    if(notice_at EQUAL -1)
      message(FATAL_ERROR "${shape}: Archer was not loaded (status ${status}):\n${out}\n${err}")
    endif()
    set(report "${err}")

    if(EXPECT STREQUAL "race")
      # The race must be reported in the merge, and end the program with the
      # sanitizer's status. A report whose frames have no function names can't
      # show where the race is.
      if(NOT report MATCHES "WARNING: ThreadSanitizer: data race")
        set(seen "went unreported")
      elseif(report MATCHES "merge_sums")
        if(status STREQUAL "66")
          set(seen "")
        else()
          set(seen "was reported in merge_sums, but the program did not end with the sanitizer's status 66")
        endif()
      elseif(report MATCHES "#0 <null> <null>")
        if(SYMBOLIZER)
          set(why "${SYMBOLIZER} named none")
        else()
          set(why "no llvm-symbolizer was found; tools/install-deps installs LLVM's")
        endif()
        set(seen "was reported, but without symbols (no function names in its frames: ${why})")
      else()
        set(seen "was reported, but not in merge_sums")
      endif()
      if(seen)
        message(FATAL_ERROR "${shape}, ${THREADS} threads: the planted race ${seen} "
                            "(status ${status}):\n${report}")
      endif()
      message(STATUS "${shape}, ${THREADS} threads: the planted race was reported")
    elseif(NOT status STREQUAL "0" OR NOT report STREQUAL "" OR NOT EXISTS "${dir}/zelbo-fil.ppm")
      message(FATAL_ERROR "${shape}, ${THREADS} threads (measuring: ${measuring}): status ${status}, "
                          "output '${out}'\n${report}")
    elseif(measuring STREQUAL "parts" AND NOT out MATCHES "Partes del filtro: ")
      message(FATAL_ERROR "${shape}, ${THREADS} threads: no parts printed: '${out}'")
    else()
      message(STATUS "${shape}, ${THREADS} threads (measuring: ${measuring}): no report")
    endif()
  endforeach()
endforeach()
