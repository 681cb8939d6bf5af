# The installed CMake package accepts the versions a 1.2.0 library can stand in for (the same
# major version, no newer minor or patch) and refuses every other.
#
#   cmake -DPREFIX=<installed tree> -DPACKAGE_DIR=<its lib/cmake/KavixRuntime>
#         -DBINARY=<folder> -P check_version.cmake
cmake_minimum_required(VERSION 3.25)
set(accepted "1" "1.0" "1.0.0" "1.1" "1.1.0" "1.2" "1.2.0")
set(refused "0.9" "1.2.1" "1.3" "2" "2.0")
foreach(version IN LISTS accepted refused)
  set(folder ${BINARY}/asks-${version})
  file(REMOVE_RECURSE ${folder})
  file(MAKE_DIRECTORY ${folder})
  file(WRITE ${folder}/CMakeLists.txt "cmake_minimum_required(VERSION 3.25)
project(VersionCheck NONE)
find_package(KavixRuntime ${version} CONFIG REQUIRED)
if(NOT TARGET KavixRuntime::kavix_runtime)
  message(FATAL_ERROR \"no target KavixRuntime::kavix_runtime\")
endif()
")
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${folder} -B ${folder}/build
    -DKavixRuntime_DIR=${PACKAGE_DIR} RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
  if(version IN_LIST accepted AND NOT status EQUAL 0)
    message(FATAL_ERROR "asking for ${version} failed:\n${errors}")
  elseif(version IN_LIST refused AND status EQUAL 0)
    message(FATAL_ERROR "asking for ${version} was accepted")
  endif()
endforeach()
message(STATUS "accepted ${accepted}, refused ${refused}")
