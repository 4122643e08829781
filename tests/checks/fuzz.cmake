# Runs the fuzzer of the PPM reader for SECONDS from the seed corpus. Prints
# libFuzzer's closing figures when it finds nothing, its whole report (with the
# name of the saved failing input) when it does.
# Arguments: FUZZER, SECONDS, DICTIONARY, SEEDS, WORK_DIR.
file(MAKE_DIRECTORY "${WORK_DIR}/corpus")
execute_process(COMMAND ${FUZZER} -max_total_time=${SECONDS} -timeout=10 -rss_limit_mb=2048
                        -use_value_profile=1 -print_final_stats=1 -dict=${DICTIONARY}
                        -artifact_prefix=${WORK_DIR}/ ${WORK_DIR}/corpus ${SEEDS}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE log)
file(WRITE "${WORK_DIR}/last-run.log" "${out}${log}")
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "the fuzzer failed (status ${status}); turn the saved input into a unit "
                      "test case:\n${out}${log}")
endif()
string(REGEX MATCHALL "(#[0-9]+\tDONE[^\n]*|stat::[^\n]*)" figures "${log}")
list(JOIN figures "\n" figures)
message(STATUS "no failure found; the whole run is in ${WORK_DIR}/last-run.log\n${figures}")
