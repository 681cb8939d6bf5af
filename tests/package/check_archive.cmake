# Makes the default archive with CPack and checks what it holds: the installed tree without
# the debug files, under one top-level folder.
#
#   cmake -DCONFIG=<CPackConfig.cmake> -DBINARY=<folder> -DEXPECTED=<path|...> -P check_archive.cmake
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" EXPECTED "${EXPECTED}")
file(REMOVE_RECURSE ${BINARY})
execute_process(COMMAND cpack --config ${CONFIG} -B ${BINARY} RESULT_VARIABLE status
  OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cpack failed:\n${output}")
endif()
file(GLOB archives ${BINARY}/*.tar.gz ${BINARY}/*.zip)
list(LENGTH archives count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one archive, found: ${archives}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${archives} OUTPUT_VARIABLE listing
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot list ${archives}")
endif()
get_filename_component(top ${archives} NAME)
string(REGEX REPLACE "\\.(tar\\.gz|zip)$" "" top ${top})
foreach(path IN LISTS EXPECTED)
  string(FIND "${listing}" "${top}/${path}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${top} lacks ${top}/${path}:\n${listing}")
  endif()
endforeach()
if(listing MATCHES "\\.debug\n")
  message(FATAL_ERROR "${top} holds debug files:\n${listing}")
endif()
message(STATUS "${top}: the tree without debug files")
