# The README shows the example hosts' sources verbatim, so that what it teaches is what the
# tests build and run.
#
#   cmake -DREADME=<README.md> "-DSOURCES=<file;...>" -P check_example.cmake
cmake_minimum_required(VERSION 3.25)
file(READ ${README} readme)
foreach(source IN LISTS SOURCES)
  file(READ ${source} text)
  # The block's language from the file's extension.
  get_filename_component(extension ${source} LAST_EXT)
  if(extension STREQUAL ".py")
    set(language python)
  elseif(extension STREQUAL ".cs")
    set(language csharp)
  else()
    set(language c)
  endif()
  string(FIND "${readme}" "```${language}\n${text}```\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${README} does not show ${source} verbatim in a ```${language} block")
  endif()
endforeach()
