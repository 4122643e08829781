add_executable(primes_test ${CMAKE_CURRENT_LIST_DIR}/primes_test.cpp)
target_link_libraries(primes_test PRIVATE primes GTest::gtest_main)
discover_tests(primes_test)

# Runs the real program over its full bound; that takes minutes, so a quick local
# loop can leave it out with `ctest -LE slow`. The longest test, it starts first
# (a high cost), beside the others instead of after them.
add_test(NAME trialdiv_output
         COMMAND ${CMAKE_COMMAND} "-DTRIALDIV=${CMAKE_CROSSCOMPILING_EMULATOR};$<TARGET_FILE:trialdiv>"
                 -P ${CMAKE_CURRENT_LIST_DIR}/trialdiv_output.cmake)
set_tests_properties(trialdiv_output PROPERTIES LABELS slow TIMEOUT 900 COST 1000)
