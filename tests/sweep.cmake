# Tests of tools/sweep and tools/sweep-report, run against this build's programs, and of their package.
find_package(Python3 COMPONENTS Interpreter)
if(NOT Python3_FOUND)
  message(WARNING "No Python 3: the sweep's tests are left out")
  return()
endif()

# The tests wait for events, not for a time: CTest's timeout is their only deadline, set far above
# any real run. Passive waiting keeps teams larger than the free cores from spinning against each
# other and against parallel tests.
foreach(case IN ITEMS Model Pinning TinySweep Report FailedChecks CopiedBuild TeamSize FullOutput
                     Limits ThreadCaps UserErrors FailedWrite Interruption AdaptiveRepetitions Verdicts History
                     RuntimeSettings Compilers CompareInput)
  add_test(NAME sweep.${case}
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/sweep_test.py
                   --sweep ${PROJECT_SOURCE_DIR}/tools/sweep --build ${PROJECT_BINARY_DIR} ${case})
  set_tests_properties(sweep.${case} PROPERTIES TIMEOUT 1500 ENVIRONMENT OMP_WAIT_POLICY=passive)
endforeach()

# Unit tests of the tools' package (tools/sweeplib) on hand-made result folders; no build needed.
foreach(case IN ITEMS Results Stats Content Console Markdown Gnuplot Writing)
  add_test(NAME sweeplib.${case}
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/sweeplib/sweeplib_test.py ${case})
endforeach()
# A run's checks (a failed run's message, on a stand-in program), and the sweep's plan, its stopping
# rule and time-left estimate, on synthetic times and durations.
foreach(case IN ITEMS Checks FailedRuns TimeLeft Lazy Stopping)
  add_test(NAME sweeplib.${case}
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/sweeplib/runner_test.py ${case})
endforeach()
# The cost model: the static schedule's shares on the measured cores' speeds, the expected time from
# measured parts and the term named where it misses, on synthetic parts; the core out of line among
# the pairs of cores.
foreach(case IN ITEMS Schedule ExpectedTime RegionCost ContradictedByTime Summary Speeds CorePairs)
  add_test(NAME sweeplib.${case}
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/sweeplib/model_test.py ${case})
endforeach()
# The settings and compilers a sweep compares: parsing, combinations, warnings, folders and reuse,
# the variants' environments and the plan's estimate.
foreach(case IN ITEMS Settings Variants Options CompilerFolders Estimate)
  add_test(NAME sweeplib.${case}
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/sweeplib/variants_test.py ${case})
endforeach()
# What the tools start and keep, on fixture folders: every child's group ended on an interrupt, a
# file that can't be started refused in one line, the kept programs checked by their content, and
# bench-speed's refusals and programs.
add_test(NAME sweeplib.Children COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/sweeplib/children_test.py)
add_test(NAME sweeplib.KeptPrograms COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/sweeplib/history_test.py)
add_test(NAME sweeplib.BenchSpeed COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/sweeplib/bench_speed_test.py)
# The machine facts, on lscpu's outputs for an Arm node and on this machine.
add_test(NAME sweeplib.Machine COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/sweeplib/machine_test.py)
# The sample folders in docs/ against the report of their result.json today, and the README's blocks
# quoted from them.
add_test(NAME sweeplib.Samples COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/sweeplib/samples_test.py)
