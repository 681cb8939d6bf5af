# The fixture of the package tests: installs the build folder into PREFIX (emptied first),
# as `cmake --install BUILD --prefix PREFIX` does for a user.
#
#   cmake -DBUILD=<build folder> -DPREFIX=<folder> -P install_tree.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install ${BUILD} --prefix ${PREFIX} failed")
endif()
