# Runs one smoothing program under valgrind's memcheck on a small picture:
# once to success, once on a truncated picture (status 1) and once with a
# directory where its output goes (status 3). Any invalid access, use of unset
# memory or definite or indirect leak fails the check; so does a wrong status.
# The picture is made by make-picture, under memcheck too.
# Arguments: PROGRAM, MAKE_PICTURE, VALGRIND, WORK_DIR.
if(NOT VALGRIND)
  message("SKIP: valgrind not found")
  return()
endif()

set(memcheck_error 99)
# Lost blocks that the OpenMP runtime's thread pool keeps till the end (still
# reachable, or possibly lost thread stacks) are the runtime's, not a leak.
set(memcheck ${VALGRIND} -q --error-exitcode=${memcheck_error} --leak-check=full
    --errors-for-leak-kinds=definite,indirect --show-leak-kinds=definite,indirect
    --track-origins=yes)
# Under valgrind the threads take turns on one core: spinning at a barrier
# would cost each parallel region a whole time slice.
set(ENV{OMP_WAIT_POLICY} passive)
set(ENV{OMP_NUM_THREADS} 4)

function(run_memcheck label expected_status)
  execute_process(COMMAND ${memcheck} ${ARGN} WORKING_DIRECTORY "${WORK_DIR}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status STREQUAL "${expected_status}")
    message(FATAL_ERROR "${label}: status ${status}, expected ${expected_status}\n${out}\n${err}")
  endif()
  message(STATUS "${label}: status ${status}, memcheck clean")
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
run_memcheck("make-picture" 0 ${MAKE_PICTURE} 13 10 Zelbo.ppm)
run_memcheck("success" 0 ${PROGRAM})
if(NOT EXISTS "${WORK_DIR}/zelbo-fil.ppm")
  message(FATAL_ERROR "success: no zelbo-fil.ppm written")
endif()

file(REMOVE "${WORK_DIR}/zelbo-fil.ppm")
file(MAKE_DIRECTORY "${WORK_DIR}/zelbo-fil.ppm")
run_memcheck("output is a directory" 3 ${PROGRAM})

file(READ "${WORK_DIR}/Zelbo.ppm" picture)
string(LENGTH "${picture}" length)
math(EXPR half "${length} / 2")
string(SUBSTRING "${picture}" 0 ${half} truncated)
file(WRITE "${WORK_DIR}/Zelbo.ppm" "${truncated}")
run_memcheck("truncated picture" 1 ${PROGRAM})
