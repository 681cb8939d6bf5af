# The C# binding under Mono: builds the test program from the shipped KavixRuntime.cs (STEP
# build), runs every case (STEP cases), builds and runs the README's example EXAMPLE (STEP
# example), refuses a stand-in library of another major version built with C_COMPILER (STEP
# wrong-version), or, as root, runs one case as the non-root USER in a folder that user owns:
# a read-only file of its own (STEP read-only), or a writable file of OTHER_USER (STEP
# in-place). Those two are skipped with a message when not root.
#
#   cmake -DSTEP=build|cases|example|wrong-version|read-only|in-place -DMCS=<mcs> -DMONO=<mono>
#         -DSETPRIV=<setpriv> -DBINDING=<KavixRuntime.cs> -DTESTS=<RuntimeFileTests.cs>
#         -DLIBRARY_DIR=<folder> -DBINARY=<folder> -DUSER=<uid> -DOTHER_USER=<uid>
#         [-DEXAMPLE=<Settings.cs>] [-DC_COMPILER=<cc>] -P dotnet_test.cmake
cmake_minimum_required(VERSION 3.25)
set(program ${BINARY}/RuntimeFileTests.exe)

# Mono's DllImport("kavix_runtime") finds libkavix_runtime.so through the loader's path.
function(run_program)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${LIBRARY_DIR} ${ARGN}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output TIMEOUT 300)
  message("${output}")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN}: ${status}")
  endif()
  set(output "${output}" PARENT_SCOPE)
endfunction()

if(STEP STREQUAL "build")
  file(REMOVE_RECURSE ${BINARY})
  file(MAKE_DIRECTORY ${BINARY})
  # The language version that the binding promises, every warning an error.
  execute_process(COMMAND ${MCS} -langversion:7.2 -warn:4 -warnaserror+ -nologo
      -out:${program} ${BINDING} ${TESTS}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "mcs failed:\n${output}")
  endif()
  message(STATUS "built ${program} from ${BINDING}")
elseif(STEP STREQUAL "example")
  # The README's example host, built from the shipped binding and run.
  set(example ${BINARY}-example/Settings.exe)
  file(REMOVE_RECURSE ${BINARY}-example)
  file(MAKE_DIRECTORY ${BINARY}-example)
  execute_process(COMMAND ${MCS} -langversion:7.2 -warn:4 -warnaserror+ -nologo
      -out:${example} ${BINDING} ${EXAMPLE}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "mcs failed:\n${output}")
  endif()
  run_program(${MONO} ${example} ${BINARY}-example/runtime.xml)
  if(NOT output MATCHES "^library 1\\.[0-9]+\\.[0-9]+\nselected profile: Movie\n")
    message(FATAL_ERROR "the example printed something else")
  endif()
elseif(STEP STREQUAL "wrong-version")
  # A stand-in library that reports another major version, where DllImport finds it.
  set(stub ${BINARY}-wrong-version)
  file(REMOVE_RECURSE ${stub})
  file(MAKE_DIRECTORY ${stub})
  file(WRITE ${stub}/stub.c "const char* KavixGetVersion(void) { return \"2.0.0\"; }\n")
  execute_process(COMMAND ${C_COMPILER} -shared -fPIC -o ${stub}/libkavix_runtime.so ${stub}/stub.c
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot build the stand-in library:\n${output}")
  endif()
  set(LIBRARY_DIR ${stub})
  run_program(${MONO} ${program} wrong-version ${stub}/runtime.xml)
elseif(STEP STREQUAL "cases")
  file(REMOVE_RECURSE ${BINARY}/cases)
  run_program(${MONO} ${program} cases ${BINARY}/cases)
elseif(STEP STREQUAL "read-only" OR STEP STREQUAL "in-place")
  execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT uid STREQUAL "0")
    message(STATUS "skipped: not root, so no other user to act as (root may write any file)")
    return()
  endif()
  # A folder of the user's own in /tmp, where it may make files, holding a runtime file: for
  # read-only the user's own, read-only; for in-place another user's, writable by all.
  string(RANDOM LENGTH 8 suffix)
  set(folder /tmp/kavix-dotnet-${suffix})
  file(MAKE_DIRECTORY ${folder})
  file(WRITE ${folder}/runtime.xml
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Runtime>\r\n    <selected_profile value=\"Movie\"/>\r\n</Runtime>\r\n")
  if(STEP STREQUAL "read-only")
    set(file_owner ${USER})
    file(CHMOD ${folder}/runtime.xml PERMISSIONS OWNER_READ GROUP_READ WORLD_READ)
  else()
    set(file_owner ${OTHER_USER})
    file(CHMOD ${folder}/runtime.xml PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ GROUP_WRITE
      WORLD_READ WORLD_WRITE)
  endif()
  execute_process(COMMAND chown ${USER}:${USER} ${folder} RESULT_VARIABLE folder_status)
  execute_process(COMMAND chown ${file_owner}:${file_owner} ${folder}/runtime.xml
    RESULT_VARIABLE file_status)
  if(NOT folder_status EQUAL 0 OR NOT file_status EQUAL 0)
    file(REMOVE_RECURSE ${folder})
    message(FATAL_ERROR "cannot give ${folder} to user ${USER}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${LIBRARY_DIR} HOME=${folder}
      ${SETPRIV} --reuid=${USER} --regid=${USER} --clear-groups
      ${MONO} ${program} ${STEP} ${folder}/runtime.xml
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output TIMEOUT 120)
  file(REMOVE_RECURSE ${folder})
  message("${output}")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the ${STEP} case as user ${USER}: ${status}")
  endif()
else()
  message(FATAL_ERROR "unknown STEP '${STEP}'")
endif()
