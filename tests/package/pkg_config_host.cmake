# Compiles and links the example host with the flags that pkg-config gives for the installed
# tree (no CMake on the host's side), then runs it: the library it loads names the version
# that pkg-config gives.
#
#   cmake -DSOURCE=<host.c> -DBINARY=<folder> -DPREFIX=<installed tree> -DLIBDIR=lib
#         -DPKG_CONFIG=<pkg-config> -DC_COMPILER=<cc> [-DC_FLAGS=<flags>] -P pkg_config_host.cmake
cmake_minimum_required(VERSION 3.25)

function(run_or_fail out what)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${BINARY} RESULT_VARIABLE status
    OUTPUT_VARIABLE output ERROR_VARIABLE errors OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${output}\n${errors}")
  endif()
  set(${out} "${output}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${BINARY})
file(MAKE_DIRECTORY ${BINARY})
set(ENV{PKG_CONFIG_PATH} ${PREFIX}/${LIBDIR}/pkgconfig)
set(ENV{PKG_CONFIG_LIBDIR} "")
run_or_fail(version "pkg-config --modversion" ${PKG_CONFIG} --modversion kavix_runtime)
run_or_fail(flags "pkg-config --cflags --libs" ${PKG_CONFIG} --cflags --libs kavix_runtime)
run_or_fail(libdir "pkg-config --variable=libdir" ${PKG_CONFIG} --variable=libdir kavix_runtime)
separate_arguments(flags UNIX_COMMAND "${flags}")
separate_arguments(c_flags UNIX_COMMAND "${C_FLAGS}")
run_or_fail(ignored "compiling the host" ${C_COMPILER} ${c_flags} ${SOURCE} ${flags}
  -Wl,-rpath,${libdir} -o ${BINARY}/pkg_config_host)
run_or_fail(output "running the host" ${BINARY}/pkg_config_host pkg_config_runtime.xml)
if(NOT output STREQUAL "kavix_runtime ${version}\nselected profile: Movie")
  message(FATAL_ERROR "the host printed '${output}'")
endif()
message(STATUS "pkg-config gives kavix_runtime ${version}; the host links and runs")
