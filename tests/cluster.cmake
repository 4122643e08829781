# tools/sweep-cluster against a private Slurm of two nodes started by the test
# (as root; each case skips, with its reason, where Slurm or root is missing).
# The cases start daemons on fixed names and load every processor: one at a time.
foreach(case IN ITEMS two_nodes missing_build_fails_that_node_only interruption_cancels_what_runs
                      dry_run_script_submits_by_hand)
  add_test(NAME cluster.${case}
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/cluster/cluster_test.py
                   --sweep-cluster ${PROJECT_SOURCE_DIR}/tools/sweep-cluster --build ${PROJECT_BINARY_DIR}
                   test_${case})
  set_tests_properties(cluster.${case} PROPERTIES LABELS cluster RUN_SERIAL TRUE TIMEOUT 300
                                                  SKIP_RETURN_CODE 77)
endforeach()
