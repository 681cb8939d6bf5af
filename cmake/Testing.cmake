# GoogleTest: the installed package natively; built from Debian's sources when cross-compiling,
# since no Windows build of it is packaged.
if(CMAKE_CROSSCOMPILING)
  set(KAVIX_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources for cross builds")
  if(NOT EXISTS ${KAVIX_GTEST_SOURCE_DIR}/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest sources not found in ${KAVIX_GTEST_SOURCE_DIR} "
      "(Debian package googletest; scripts/install-deps.sh installs it)")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  # SYSTEM: warnings from GoogleTest's headers do not fail our test sources; its own sources
  # are third-party code, built without warnings as errors.
  set(project_warning_as_error ${CMAKE_COMPILE_WARNING_AS_ERROR})
  set(CMAKE_COMPILE_WARNING_AS_ERROR OFF)
  add_subdirectory(${KAVIX_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL
    SYSTEM)
  set(CMAKE_COMPILE_WARNING_AS_ERROR ${project_warning_as_error})
  if(NOT TARGET GTest::gtest_main)
    add_library(GTest::gtest_main ALIAS gtest_main)
    add_library(GTest::gtest ALIAS gtest)
  endif()
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)

# kavix_add_test(NAME name SOURCES... [LIBRARIES...]): one GoogleTest executable whose cases
# each become a CTest test. Cases are listed when CTest runs (PRE_TEST), so a cross build
# lists them through the emulator (Wine) at test time. Tests that run a command (a script,
# an installed program) use add_test directly.
function(kavix_add_test)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBRARIES" ${ARGN})
  if(NOT ARG_NAME OR NOT ARG_SOURCES OR ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "kavix_add_test: usage kavix_add_test(NAME name SOURCES... "
      "[LIBRARIES...]), got: ${ARGN}")
  endif()
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBRARIES} GTest::gtest_main kavix_warnings)
  gtest_discover_tests(${ARG_NAME} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
endfunction()
