# Makes the platform wheel kavix_runtime-<version>-py3-none-<platform>.whl: the Python
# package with the native library inside it, where the package looks first, built offline
# by the given Python's build and setuptools (no isolation, no index). The library is
# copied stripped of its debug information.
#
#   cmake -DPYTHON=<python3> -DSOURCE=<bindings/python> -DLIBRARY=<built library>
#         -DLIBRARY_NAME=<libkavix_runtime.so.1|kavix_runtime.dll> -DOBJCOPY=<objcopy>
#         -DPLATFORM=<manylinux_2_33_x86_64|win_amd64> -DSTAGE=<folder> -DOUTPUT=<folder>
#         -P make_wheel.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE})
file(COPY ${SOURCE}/pyproject.toml ${SOURCE}/README.md DESTINATION ${STAGE})
file(COPY ${SOURCE}/kavix_runtime DESTINATION ${STAGE} PATTERN "__pycache__" EXCLUDE)
execute_process(COMMAND ${OBJCOPY} --strip-debug --strip-unneeded ${LIBRARY}
    ${STAGE}/kavix_runtime/${LIBRARY_NAME}
  RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "stripping ${LIBRARY} failed:\n${errors}")
endif()
# One wheel for every Python 3: the package is Python over ctypes, only the library is
# platform's.
file(WRITE ${STAGE}/setup.cfg "[bdist_wheel]\npython_tag = py3\nplat_name = ${PLATFORM}\n")
file(GLOB old ${OUTPUT}/kavix_runtime-*-${PLATFORM}.whl)
if(old)
  file(REMOVE ${old})
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env PIP_NO_INDEX=1 PYTHONDONTWRITEBYTECODE=1
    ${PYTHON} -m build --no-isolation --wheel ${STAGE} --outdir ${OUTPUT}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "building the wheel failed:\n${output}")
endif()
file(REMOVE_RECURSE ${STAGE})
