# Runs a program whose DLL is missing through scripts/wine-run and checks that Wine's own
# reason reaches standard error, with a failing exit code.
#   cmake -DEMULATOR=<command|argument|...> -DPROGRAM=<exe> -DLIBRARY=<dll name>
#         -P check_missing_dll.cmake
string(REPLACE "|" ";" EMULATOR "${EMULATOR}")
execute_process(COMMAND ${EMULATOR} ${PROGRAM}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE error)
if(status EQUAL 0)
  message(FATAL_ERROR "a program whose DLL is missing exited 0\nstdout: ${output}\n"
    "stderr: ${error}")
endif()
string(TOLOWER "${error}" error_lower)
string(TOLOWER "${LIBRARY}" library_lower)
string(FIND "${error_lower}" "${library_lower}" named)
string(FIND "${error_lower}" "not found" not_found)
if(named EQUAL -1 OR not_found EQUAL -1)
  message(FATAL_ERROR "exit ${status} without naming the missing ${LIBRARY} on stderr\n"
    "stdout: ${output}\nstderr: ${error}")
endif()
message(STATUS "exit ${status}, stderr: ${error}")
