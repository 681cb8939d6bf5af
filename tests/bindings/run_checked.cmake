# Runs a command and passes when it exits with 0 and its output matches EXPECT (a regular
# expression), unlike CTest's PASS_REGULAR_EXPRESSION, which ignores the exit code.
#
#   cmake "-DCOMMAND=<program|argument|...>" "-DEXPECT=<regex>" -P run_checked.cmake
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" COMMAND "${COMMAND}")
execute_process(COMMAND ${COMMAND} RESULT_VARIABLE status OUTPUT_VARIABLE output
  ERROR_VARIABLE output TIMEOUT 300)
message("${output}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "exit status ${status}")
endif()
if(NOT output MATCHES "${EXPECT}")
  message(FATAL_ERROR "the output does not match '${EXPECT}'")
endif()
