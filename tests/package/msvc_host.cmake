# Builds tests/package/msvc_host.c for the MSVC ABI with clang and lld-link against the
# installed kavix_runtime.lib (KERNEL32's one needed import made the same way from a .def),
# puts the installed DLL beside it and runs it under the emulator.
#
#   cmake -DSOURCE=<msvc_host.c> -DBINARY=<folder> -DPREFIX=<installed tree> -DCLANG=<clang>
#         -DLLD_LINK=<lld-link> -DDLLTOOL=<llvm-dlltool> -DEMULATOR=<command|argument|...>
#         -P msvc_host.cmake
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" EMULATOR "${EMULATOR}")

function(run_or_fail what)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${BINARY} RESULT_VARIABLE status
    OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${output}")
  endif()
endfunction()

file(REMOVE_RECURSE ${BINARY})
file(MAKE_DIRECTORY ${BINARY})
file(WRITE ${BINARY}/kernel32.def "LIBRARY KERNEL32.dll\nEXPORTS\n    ExitProcess\n")
run_or_fail("making kernel32.lib" ${DLLTOOL} -m i386:x86-64 -d kernel32.def -l kernel32.lib)
run_or_fail("compiling for the MSVC ABI" ${CLANG} --target=x86_64-pc-windows-msvc -c
  -Wall -Wextra -Werror -I${PREFIX}/include ${SOURCE} -o msvc_host.obj)
run_or_fail("linking with lld-link" ${LLD_LINK} /nodefaultlib /entry:HostMain
  /subsystem:console msvc_host.obj ${PREFIX}/lib/kavix_runtime.lib kernel32.lib
  /out:msvc_host.exe)
file(COPY ${PREFIX}/bin/kavix_runtime.dll DESTINATION ${BINARY})
run_or_fail("running the MSVC-ABI host" ${EMULATOR} ${BINARY}/msvc_host.exe)
file(READ ${BINARY}/msvc_host_runtime.xml stored)
if(NOT stored MATCHES "<selected_profile value=\"MSVC\"/>")
  message(FATAL_ERROR "the host's runtime file holds:\n${stored}")
endif()
message(STATUS "an MSVC-ABI program linked against kavix_runtime.lib runs")
