# The Python package as a platform wheel with this build's library inside it (make_wheel.cmake),
# in the build's packages/ folder and installed in share/KavixRuntime/python for the
# archives. Its platform tag states what the library needs: on Linux glibc 2.33 and x86-64
# (manylinux_2_33_x86_64), on Windows x64 (win_amd64). Built by the host's Python whatever
# the target, so in the Windows cross build too.
set(KAVIX_PYTHON /usr/bin/python3 CACHE FILEPATH "Python 3 with pytest, build, venv, wheel and mypy")
execute_process(COMMAND ${KAVIX_PYTHON} -c "import build, wheel, setuptools"
  RESULT_VARIABLE python_status OUTPUT_QUIET ERROR_QUIET)
if(NOT python_status EQUAL 0)
  message(STATUS "${KAVIX_PYTHON} lacks build, wheel or setuptools: no wheel is built")
  return()
endif()
if(WIN32)
  set(platform win_amd64)
  set(library_name kavix_runtime.dll)
else()
  set(platform manylinux_2_33_${CMAKE_SYSTEM_PROCESSOR})
  set(library_name libkavix_runtime.so.${PROJECT_VERSION_MAJOR})
endif()
set(KAVIX_WHEEL ${PROJECT_BINARY_DIR}/packages/kavix_runtime-${PROJECT_VERSION}-py3-none-${platform}.whl
  CACHE INTERNAL "The platform wheel")
set(python_source ${PROJECT_SOURCE_DIR}/bindings/python)
file(GLOB python_modules ${python_source}/kavix_runtime/*.py)
add_custom_command(OUTPUT ${KAVIX_WHEEL}
  COMMAND ${CMAKE_COMMAND} -DPYTHON=${KAVIX_PYTHON} -DSOURCE=${python_source}
    -DLIBRARY=$<TARGET_FILE:kavix_runtime> -DLIBRARY_NAME=${library_name}
    -DOBJCOPY=${CMAKE_OBJCOPY} -DPLATFORM=${platform}
    -DSTAGE=${CMAKE_CURRENT_BINARY_DIR}/wheel-stage -DOUTPUT=${PROJECT_BINARY_DIR}/packages
    -P ${CMAKE_CURRENT_SOURCE_DIR}/make_wheel.cmake
  DEPENDS kavix_runtime ${python_modules} ${python_source}/pyproject.toml
    ${python_source}/README.md ${CMAKE_CURRENT_SOURCE_DIR}/make_wheel.cmake
  COMMENT "Building the wheel for ${platform}"
  VERBATIM)
add_custom_target(kavix_python_wheel ALL DEPENDS ${KAVIX_WHEEL})
install(FILES ${KAVIX_WHEEL} DESTINATION ${CMAKE_INSTALL_DATADIR}/KavixRuntime/python
  COMPONENT Wheel)
