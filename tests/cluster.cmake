# tools/sweep-cluster against a private Slurm of two nodes started by the test
# (as root; the test skips, with its reason, where Slurm or root is missing),
# and against stand-ins for Slurm's commands that record what was submitted.
# The private Slurm's cases share one Slurm, which starts daemons on fixed
# names: they are one test. Their sweeps are tiny, take the probes' canned
# results and sleep when idle, so it runs beside the others.
add_test(NAME cluster.private_slurm
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/cluster/cluster_test.py
                 --sweep-cluster ${PROJECT_SOURCE_DIR}/tools/sweep-cluster --build ${PROJECT_BINARY_DIR}
                 ClusterCase)
set_tests_properties(cluster.private_slurm PROPERTIES LABELS cluster TIMEOUT 900 SKIP_RETURN_CODE 77)
set(stand_in_cases bad_inputs_fail_in_one_line_before_any_submission scripts_printed_are_those_submitted
                   a_failure_after_a_submission_cancels_it each_end_is_told_at_once_and_an_interruption_cancels_the_others
                   a_spoilt_result_or_build_record_gives_one_line_and_a_status)
foreach(case IN LISTS stand_in_cases)
  add_test(NAME cluster.${case}
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/cluster/cluster_test.py
                   --sweep-cluster ${PROJECT_SOURCE_DIR}/tools/sweep-cluster --build ${PROJECT_BINARY_DIR}
                   test_${case})
  set_tests_properties(cluster.${case} PROPERTIES LABELS cluster TIMEOUT 600 SKIP_RETURN_CODE 77)
endforeach()
