# Warnings are on and fatal for every target of the project (not for third-party code).
add_library(kavix_warnings INTERFACE)
target_compile_options(kavix_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wnon-virtual-dtor
  -Wold-style-cast -Woverloaded-virtual -Werror)
