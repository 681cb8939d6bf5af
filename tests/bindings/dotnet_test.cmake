# The C# binding under Mono: builds the test program from the shipped KavixRuntime.cs (STEP
# build), runs every case (STEP cases), builds and runs the README's example EXAMPLE (STEP
# example); runs the example compiled with KavixRuntime.cs from a folder of what a product
# ships, the soname's files and the program's dllmap .config, with no loader path (STEP
# shipped); makes the NuGet package with make_nupkg.cmake, installs it from a folder source
# with nuget and builds and runs the example against what it installed (STEP nuget); refuses a stand-in library of another major version built with C_COMPILER (STEP
# wrong-version), or, as root, runs one case as the non-root USER in a folder that user owns:
# a read-only file of its own (STEP read-only), or a writable file of OTHER_USER (STEP
# in-place). Those two are skipped with a message when not root.
#
#   cmake -DSTEP=build|cases|example|wrong-version|read-only|in-place -DMCS=<mcs> -DMONO=<mono>
#         -DSETPRIV=<setpriv> -DBINDING=<KavixRuntime.cs> -DTESTS=<RuntimeFileTests.cs>
#         -DLIBRARY_DIR=<folder> -DBINARY=<folder> -DUSER=<uid> -DOTHER_USER=<uid>
#         [-DEXAMPLE=<Settings.cs>] [-DC_COMPILER=<cc>] [-DNUGET=<nuget>
#         -DNUSPEC=<Kavix.Runtime.nuspec> -DMAKE_NUPKG=<make_nupkg.cmake>
#         -DDOTNET_DIR=<installed share/KavixRuntime/dotnet> -DDOC_DIR=<installed doc folder>
#         -DVERSION=<x.y.z>] -P dotnet_test.cmake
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
elseif(STEP STREQUAL "shipped")
  # Exactly what a product ships on Linux: the library's file, its soname link, the program
  # and its .config; no unversioned libkavix_runtime.so, no LD_LIBRARY_PATH.
  set(folder ${BINARY}-shipped)
  file(REMOVE_RECURSE ${folder})
  file(MAKE_DIRECTORY ${folder})
  execute_process(COMMAND ${MCS} -langversion:7.2 -warn:4 -warnaserror+ -nologo
      -out:${folder}/Settings.exe ${BINDING} ${EXAMPLE}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "mcs failed:\n${output}")
  endif()
  file(COPY_FILE ${DOTNET_DIR}/Kavix.Runtime.dll.config ${folder}/Settings.exe.config)
  file(COPY ${LIBRARY_DIR}/libkavix_runtime.so.${VERSION} ${LIBRARY_DIR}/libkavix_runtime.so.1
    DESTINATION ${folder})
  file(GLOB shipped RELATIVE ${folder} ${folder}/*)
  message(STATUS "shipped: ${shipped}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH
      ${MONO} ${folder}/Settings.exe ${folder}/runtime.xml
    WORKING_DIRECTORY ${BINARY} RESULT_VARIABLE status OUTPUT_VARIABLE output
    ERROR_VARIABLE output TIMEOUT 120)
  message("${output}")
  if(NOT status EQUAL 0 OR NOT output MATCHES "^library ${VERSION}\nselected profile: Movie\n")
    message(FATAL_ERROR "the shipped example failed: ${status}")
  endif()
elseif(STEP STREQUAL "nuget")
  set(folder ${BINARY}-nuget)
  file(REMOVE_RECURSE ${folder})
  file(MAKE_DIRECTORY ${folder}/source ${folder}/app)
  execute_process(COMMAND ${CMAKE_COMMAND} -DNUGET=${NUGET} -DNUSPEC=${NUSPEC}
      -DASSEMBLY_DIR=${DOTNET_DIR} -DDOC_DIR=${DOC_DIR}
      -DLINUX_LIBRARY=${LIBRARY_DIR}/libkavix_runtime.so.1 -DOUTPUT=${folder}/source
      -P ${MAKE_NUPKG}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "making the package failed:\n${output}")
  endif()
  set(package ${folder}/source/Kavix.Runtime.${VERSION}.nupkg)
  if(NOT EXISTS ${package})
    message(FATAL_ERROR "no ${package}:\n${output}")
  endif()
  # As a user installs it: by name and version from a folder source, into the app's folder.
  execute_process(COMMAND ${CMAKE_COMMAND} -E env HOME=${folder}
      ${NUGET} install Kavix.Runtime -Version ${VERSION} -Source ${folder}/source
      -OutputDirectory ${folder}/app/packages -NonInteractive
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "nuget install failed:\n${output}")
  endif()
  set(installed ${folder}/app/packages/Kavix.Runtime.${VERSION})
  foreach(held lib/net47/Kavix.Runtime.dll lib/net47/Kavix.Runtime.xml
      runtimes/linux-x64/native/libkavix_runtime.so LICENSE)
    if(NOT EXISTS ${installed}/${held})
      message(FATAL_ERROR "the installed package lacks ${held}")
    endif()
  endforeach()
  file(READ ${installed}/lib/net47/Kavix.Runtime.xml documentation)
  if(NOT documentation MATCHES "M:Kavix.Runtime.RuntimeFile.SetProfileInfo" OR
     NOT documentation MATCHES "<exception cref=\"T:System.ArgumentException\">")
    message(FATAL_ERROR "Kavix.Runtime.xml lacks the documentation of the members")
  endif()
  # The README's Mono route: the assembly and the native library beside the program.
  execute_process(COMMAND ${MCS} -langversion:7.2 -warn:4 -warnaserror+ -nologo
      -r:${installed}/lib/net47/Kavix.Runtime.dll -out:${folder}/app/Settings.exe ${EXAMPLE}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "mcs against the installed package failed:\n${output}")
  endif()
  file(COPY ${installed}/lib/net47/Kavix.Runtime.dll
    ${installed}/runtimes/linux-x64/native/libkavix_runtime.so DESTINATION ${folder}/app)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH
      ${MONO} ${folder}/app/Settings.exe ${folder}/app/runtime.xml
    WORKING_DIRECTORY ${folder}/app RESULT_VARIABLE status OUTPUT_VARIABLE output
    ERROR_VARIABLE output TIMEOUT 120)
  message("${output}")
  if(NOT status EQUAL 0 OR NOT output MATCHES "^library ${VERSION}\nselected profile: Movie\n")
    message(FATAL_ERROR "the example against the installed package failed: ${status}")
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
