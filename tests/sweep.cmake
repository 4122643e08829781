# End-to-end tests of tools/sweep, run against this build's programs.
find_package(Python3 COMPONENTS Interpreter)
if(NOT Python3_FOUND)
  message(WARNING "No Python 3: the sweep's tests are left out")
  return()
endif()

foreach(case IN ITEMS RegionCounts TinySweep FailedChecks Interruption)
  add_test(NAME sweep.${case}
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/sweep_test.py
                   --sweep ${PROJECT_SOURCE_DIR}/tools/sweep --programs $<TARGET_FILE_DIR:smooth4> ${case})
  set_tests_properties(sweep.${case} PROPERTIES TIMEOUT 300)
endforeach()
