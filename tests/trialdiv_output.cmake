# Checks trialdiv's exit status and its two lines byte for byte, except the digits of the time.
# TRIALDIV is its command: the program, after the emulator in a cross build.
execute_process(COMMAND ${TRIALDIV}
                RESULT_VARIABLE status
                OUTPUT_VARIABLE output
                ERROR_VARIABLE errors)

if(NOT status STREQUAL "0")
  message(FATAL_ERROR "trialdiv exited with '${status}'")
endif()
if(NOT errors STREQUAL "")
  message(FATAL_ERROR "trialdiv wrote to standard error:\n${errors}")
endif()

# "ó" is the UTF-8 pair C3 B3; the time is %f: digits, a point, six digits.
set(expected_shape
    "^Tiempo de ejecución: [0-9]+\\.[0-9][0-9][0-9][0-9][0-9][0-9]\nEntre el 1 y el 100000000 hay 5761455 numeros primos\\.\n$")
if(NOT output MATCHES "${expected_shape}")
  message(FATAL_ERROR "unexpected output:\n${output}")
endif()
message(STATUS "trialdiv output:\n${output}")
