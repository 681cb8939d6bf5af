# Makes Kavix.Runtime.<version>.nupkg with Debian's nuget: the assembly and its XML
# documentation under lib/net47, and the native library of each platform given under
# runtimes/<rid>/native, named as DllImport("kavix_runtime") finds it there.
#
#   cmake -DNUGET=<nuget> -DNUSPEC=<Kavix.Runtime.nuspec> -DASSEMBLY_DIR=<folder of
#         Kavix.Runtime.dll and .xml> -DDOC_DIR=<folder of LICENSE, THIRD-PARTY-NOTICES>
#         [-DLINUX_LIBRARY=<libkavix_runtime.so.N>] [-DWINDOWS_LIBRARY=<kavix_runtime.dll>]
#         -DOUTPUT=<folder> -P make_nupkg.cmake
cmake_minimum_required(VERSION 3.25)
set(stage ${OUTPUT}/nupkg-stage)
file(REMOVE_RECURSE ${stage})
file(MAKE_DIRECTORY ${stage}/lib/net47)
file(COPY ${ASSEMBLY_DIR}/Kavix.Runtime.dll ${ASSEMBLY_DIR}/Kavix.Runtime.xml
  DESTINATION ${stage}/lib/net47)
file(COPY ${DOC_DIR}/LICENSE ${DOC_DIR}/THIRD-PARTY-NOTICES DESTINATION ${stage})
if(LINUX_LIBRARY)
  # The file itself, under the unversioned name: a package holds no links.
  file(MAKE_DIRECTORY ${stage}/runtimes/linux-x64/native)
  file(COPY_FILE ${LINUX_LIBRARY} ${stage}/runtimes/linux-x64/native/libkavix_runtime.so)
endif()
if(WINDOWS_LIBRARY)
  file(MAKE_DIRECTORY ${stage}/runtimes/win-x64/native)
  file(COPY_FILE ${WINDOWS_LIBRARY} ${stage}/runtimes/win-x64/native/kavix_runtime.dll)
endif()
if(NOT LINUX_LIBRARY AND NOT WINDOWS_LIBRARY)
  message(FATAL_ERROR "no native library given")
endif()
file(COPY_FILE ${NUSPEC} ${stage}/Kavix.Runtime.nuspec)
# nuget keeps its settings under HOME: a folder of its own, so that no user's settings or
# feeds take part.
execute_process(COMMAND ${CMAKE_COMMAND} -E env HOME=${stage}/home
    ${NUGET} pack ${stage}/Kavix.Runtime.nuspec -BasePath ${stage} -OutputDirectory ${OUTPUT}
    -NoDefaultExcludes -NonInteractive
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
file(REMOVE_RECURSE ${stage})
if(NOT status EQUAL 0 OR output MATCHES "[Ww]arning|[Ee]rror")
  message(FATAL_ERROR "nuget pack failed:\n${output}")
endif()
message(STATUS "${output}")
