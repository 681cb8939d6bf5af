# Builds the example host project (examples/host) outside the tree against the installed
# package, as a product's build would, then runs it: it must name the installed library's
# version (KavixGetVersion) and store and load a setting through it. On Windows the wide-path host stores through a non-ASCII
# path, which must name that file.
#
#   cmake -DSOURCE=<host project> -DBINARY=<folder> -DPREFIX=<installed tree>
#         -DGENERATOR=<generator> [-DTOOLCHAIN=<file>] [-DPACKAGE_DIR=<folder>]
#         -DVERSION=<x.y.z> [-DC_COMPILER=<cc>] [-DC_FLAGS=<flags>]
#         [-DEMULATOR=<command|argument|...>] -P host_project.cmake
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" EMULATOR "${EMULATOR}")

function(run_or_fail what)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${BINARY} RESULT_VARIABLE status
    OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${output}\n${errors}")
  endif()
  set(last_output "${output}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${BINARY})
file(MAKE_DIRECTORY ${BINARY})
set(configure_args -S ${SOURCE} -B ${BINARY} -G ${GENERATOR} -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_PREFIX_PATH=${PREFIX})
if(TOOLCHAIN)
  # A cross build looks for packages in its sysroot only: the package folder is named.
  list(APPEND configure_args -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN} -DKavixRuntime_DIR=${PACKAGE_DIR})
endif()
if(C_COMPILER)
  list(APPEND configure_args -DCMAKE_C_COMPILER=${C_COMPILER})
endif()
if(C_FLAGS)
  list(APPEND configure_args "-DCMAKE_C_FLAGS=${C_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${C_FLAGS}")
endif()
run_or_fail("configuring the host" ${CMAKE_COMMAND} ${configure_args})
run_or_fail("building the host" ${CMAKE_COMMAND} --build ${BINARY})

set(suffix "")
if(TOOLCHAIN)
  set(suffix .exe)
endif()
run_or_fail("running the host" ${EMULATOR} ${BINARY}/kavix_host${suffix} host_runtime.xml)
string(REPLACE "." "\\." version_pattern "${VERSION}")
if(NOT last_output MATCHES "^kavix_runtime ${version_pattern}\r?\nselected profile: Movie\r?\n$")
  message(FATAL_ERROR "the host printed '${last_output}'")
endif()
file(READ ${BINARY}/host_runtime.xml stored)
if(NOT stored MATCHES "<selected_profile value=\"Movie\"/>")
  message(FATAL_ERROR "the host's runtime file holds:\n${stored}")
endif()

if(TOOLCHAIN)
  set(wide_name "réglages☕.xml")
  run_or_fail("running the wide-path host" ${EMULATOR} ${BINARY}/kavix_wide_host.exe ${wide_name})
  if(NOT EXISTS ${BINARY}/${wide_name})
    file(GLOB made RELATIVE ${BINARY} ${BINARY}/*.xml)
    message(FATAL_ERROR "the wide-path host did not make ${wide_name}; there are: ${made}")
  endif()
endif()
message(STATUS "the host project built against ${PREFIX} stores and loads")
