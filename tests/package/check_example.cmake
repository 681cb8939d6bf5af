# The README shows the example host's sources verbatim, so that what it teaches is what the
# tests build and run.
#
#   cmake -DREADME=<README.md> "-DSOURCES=<file;...>" -P check_example.cmake
cmake_minimum_required(VERSION 3.25)
file(READ ${README} readme)
foreach(source IN LISTS SOURCES)
  file(READ ${source} text)
  string(FIND "${readme}" "```c\n${text}```\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${README} does not show ${source} verbatim in a ```c block")
  endif()
endforeach()
