# Checks an installed tree: every file a host needs in its place, the binaries stripped with
# their symbols in debug files beside them, and (Linux) the soname, its links and a tool that
# does not load the shared library, or (Windows) the DLL's version resource, its security
# flags and the import of every export in both import libraries.
#
#   cmake -DPREFIX=<tree> -DKIND=ELF|PE -DVERSION=<x.y.z> -DEXPORTS=<name|...>
#         -DBINDIR=bin -DLIBDIR=lib -DINCLUDEDIR=include -DDOCDIR=share/doc/KavixRuntime
#         -DDATADIR=share
#         ELF: -DREADELF=<readelf>   PE: -DOBJDUMP=<objdump> -DWINDRES=<windres> -DNM=<llvm-nm>
#         -P check_tree.cmake
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" EXPORTS "${EXPORTS}")

set(failures "")
function(fail message)
  set(failures "${failures}\n  ${message}" PARENT_SCOPE)
endfunction()

# The output of a tool; a failed run is a failure of the check.
function(tool_output out)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE text ERROR_VARIABLE errors
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed: ${errors}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

string(REPLACE "." ";" version_parts ${VERSION})
list(GET version_parts 0 major)
list(GET version_parts 1 minor)
list(GET version_parts 2 patch)
set(package_dir ${LIBDIR}/cmake/KavixRuntime)
set(expected
  ${INCLUDEDIR}/kavix_runtime.h
  ${INCLUDEDIR}/kavix_runtime_version.h
  ${package_dir}/KavixRuntimeConfig.cmake
  ${package_dir}/KavixRuntimeConfigVersion.cmake
  ${package_dir}/KavixRuntimeTargets.cmake
  ${DOCDIR}/LICENSE
  ${DOCDIR}/THIRD-PARTY-NOTICES
  ${DATADIR}/KavixRuntime/dotnet/KavixRuntime.cs
  ${DATADIR}/KavixRuntime/dotnet/KavixRuntime.csproj
  ${DATADIR}/man/man1/kavix_runtime_tool.1
  ${DOCDIR}/README.md
  ${DOCDIR}/CHANGELOG.md
  ${DOCDIR}/examples/host/host.c
  ${DOCDIR}/examples/python/settings.py
  ${DOCDIR}/examples/dotnet/Settings.cs)
# The Python package: every module of the source package and its type marker.
file(GLOB python_modules RELATIVE ${CMAKE_CURRENT_LIST_DIR}/../../bindings/python
  ${CMAKE_CURRENT_LIST_DIR}/../../bindings/python/kavix_runtime/*.py)
foreach(module IN LISTS python_modules ITEMS kavix_runtime/py.typed)
  list(APPEND expected lib/python3/dist-packages/${module})
endforeach()
if(KIND STREQUAL "ELF")
  set(library ${LIBDIR}/libkavix_runtime.so.${VERSION})
  set(tool ${BINDIR}/kavix_runtime_tool)
  list(APPEND expected ${library} ${LIBDIR}/libkavix_runtime.so.${major}
    ${LIBDIR}/libkavix_runtime.so ${LIBDIR}/pkgconfig/kavix_runtime.pc
    ${DATADIR}/bash-completion/completions/kavix_runtime_tool)
else()
  set(library ${BINDIR}/kavix_runtime.dll)
  set(tool ${BINDIR}/kavix_runtime_tool.exe)
  list(APPEND expected ${library} ${LIBDIR}/libkavix_runtime.dll.a ${LIBDIR}/kavix_runtime.lib
    ${LIBDIR}/kavix_runtime.def)
endif()
list(APPEND expected ${tool} ${library}.debug ${tool}.debug)
if(KIND STREQUAL "PE" AND EXISTS ${PREFIX}/${DATADIR}/bash-completion)
  fail("the Windows tree holds a bash completion")
endif()
foreach(file IN LISTS expected)
  if(NOT EXISTS ${PREFIX}/${file})
    fail("missing ${file}")
  endif()
endforeach()

# The version header compiles on its own terms and says the project's version.
file(READ ${PREFIX}/${INCLUDEDIR}/kavix_runtime_version.h version_header)
foreach(macro "MAJOR ${major}" "MINOR ${minor}" "PATCH ${patch}" "STRING \"${VERSION}\"")
  if(NOT version_header MATCHES "#define KAVIX_RUNTIME_VERSION_${macro}\n")
    fail("kavix_runtime_version.h lacks KAVIX_RUNTIME_VERSION_${macro}")
  endif()
endforeach()

if(KIND STREQUAL "ELF")
  foreach(link "libkavix_runtime.so=libkavix_runtime.so.${major}"
      "libkavix_runtime.so.${major}=libkavix_runtime.so.${VERSION}")
    string(REPLACE "=" ";" pair ${link})
    list(GET pair 0 name)
    list(GET pair 1 target)
    file(READ_SYMLINK ${PREFIX}/${LIBDIR}/${name} points_to)
    if(NOT points_to STREQUAL target)
      fail("${name} points to '${points_to}', not ${target}")
    endif()
  endforeach()
  tool_output(dynamic ${READELF} -d ${PREFIX}/${library})
  if(NOT dynamic MATCHES "Library soname: \\[libkavix_runtime\\.so\\.${major}\\]")
    fail("${library} has no soname libkavix_runtime.so.${major}")
  endif()
  # The tool holds the store itself: one copy of the store per process, never the shared
  # library besides it.
  tool_output(dynamic ${READELF} -d ${PREFIX}/${tool})
  if(dynamic MATCHES "Shared library: \\[libkavix_runtime")
    fail("${tool} loads libkavix_runtime besides the store it holds:\n${dynamic}")
  endif()
  set(section_tool ${READELF} -S -W)
else()
  foreach(binary ${library} ${tool})
    tool_output(headers ${OBJDUMP} -p ${PREFIX}/${binary})
    foreach(flag DYNAMIC_BASE HIGH_ENTROPY_VA NX_COMPAT)
      if(NOT headers MATCHES "\n[ \t]+${flag}\n")
        fail("${binary} lacks the flag ${flag}")
      endif()
    endforeach()
  endforeach()
  tool_output(resources ${WINDRES} -i ${PREFIX}/${library} -O rc)
  foreach(entry "FILEVERSION ${major}, ${minor}, ${patch}, 0"
      "PRODUCTVERSION ${major}, ${minor}, ${patch}, 0" "\"FileVersion\", \"${VERSION}\""
      "\"ProductVersion\", \"${VERSION}\"" "\"ProductName\", \"" "\"CompanyName\", \""
      "\"FileDescription\", \"" "\"LegalCopyright\", \"")
    string(FIND "${resources}" "${entry}" at)
    if(at EQUAL -1)
      fail("the version resource of ${library} lacks ${entry}")
    endif()
  endforeach()
  foreach(import_library ${LIBDIR}/kavix_runtime.lib ${LIBDIR}/libkavix_runtime.dll.a)
    tool_output(symbols ${NM} ${PREFIX}/${import_library})
    string(REGEX MATCHALL "__imp_[A-Za-z_0-9]+" imports "${symbols}")
    list(TRANSFORM imports REPLACE "^__imp_" "")
    list(REMOVE_DUPLICATES imports)
    list(SORT imports)
    set(want ${EXPORTS})
    list(SORT want)
    if(NOT imports STREQUAL want)
      fail("${import_library} imports [${imports}], expected [${want}]")
    endif()
  endforeach()
  set(section_tool ${OBJDUMP} -h)
endif()

# Stripped: no symbols or debug information in the binaries, a link to their debug files,
# which hold them.
foreach(binary ${library} ${tool})
  tool_output(sections ${section_tool} ${PREFIX}/${binary})
  if(sections MATCHES "\\.debug_info" OR sections MATCHES "\\.symtab")
    fail("${binary} is not stripped")
  endif()
  if(NOT sections MATCHES "\\.gnu_debuglink")
    fail("${binary} has no link to its debug file")
  endif()
  tool_output(sections ${section_tool} ${PREFIX}/${binary}.debug)
  if(NOT sections MATCHES "\\.debug_info")
    fail("${binary}.debug holds no debug information")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "${PREFIX}:${failures}")
endif()
message(STATUS "${PREFIX}: the installed tree is complete")
