# Warnings are on for every target of the project (not for third-party code), and fatal
# through CMake's COMPILE_WARNING_AS_ERROR, which is on by default
# (`cmake --compile-no-warning-as-error` turns it off for one build).
if(NOT DEFINED CMAKE_COMPILE_WARNING_AS_ERROR)
  set(CMAKE_COMPILE_WARNING_AS_ERROR ON)
endif()
add_library(kavix_warnings INTERFACE)
target_compile_options(kavix_warnings INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
    -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual>
  $<$<COMPILE_LANGUAGE:C>:-Wall -Wextra -Wpedantic -Wshadow -Wconversion>)
