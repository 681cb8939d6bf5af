# Runs kavix_runtime_tool with sets the library would refuse and with one it accepts: each
# refused set is reported on stderr, stops the run with status 3 before the commands after
# it, and leaves the stored setting as it was.
#   cmake -DTOOL=... -DEMULATOR=a|b -DFOLDER=... -P check_refusal.cmake
string(REPLACE "|" ";" emulator "${EMULATOR}")
file(REMOVE_RECURSE "${FOLDER}")
file(MAKE_DIRECTORY "${FOLDER}")
set(file "${FOLDER}/runtime.xml")

function(run_tool expected_status expected_out expected_err)
  execute_process(COMMAND ${emulator} "${TOOL}" -f "${file}" ${ARGN}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL expected_status)
    message(FATAL_ERROR "${ARGN}: status ${status}, expected ${expected_status}\n${out}${err}")
  endif()
  if(NOT out MATCHES "${expected_out}")
    message(FATAL_ERROR "${ARGN}: output does not match '${expected_out}':\n${out}")
  endif()
  if(NOT err MATCHES "${expected_err}")
    message(FATAL_ERROR "${ARGN}: errors do not match '${expected_err}':\n${err}")
  endif()
  set(last_out "${out}" PARENT_SCOPE)
endfunction()

run_tool(0 "profile info: 3" "^$" set-info Music bass level 3 get-info Music bass level)
# Each refused text, and the get after it never runs.
run_tool(3 "^runtime file: [^\n]*\n$" "refused: an element name" set-info Music "bass boost" level 4
  get-info Music bass level)
run_tool(3 "^runtime file: [^\n]*\n$" "refused: an attribute name" set-info Music bass "le=vel" 4)
run_tool(3 "^runtime file: [^\n]*\n$" "refused: the value holds both" set-info Music bass level
  "a\"b'c")
run_tool(3 "^runtime file: [^\n]*\n$" "refused: the profile holds both" profile "x\"y'z")
run_tool(3 "^runtime file: [^\n]*\n$" "refused: the endpoint identifier holds both"
  set-peripheral "{a\"'}" t.xml)
# Nothing refused was stored: the value set first is still there.
run_tool(0 "profile info: 3" "^$" get-info Music bass level)
