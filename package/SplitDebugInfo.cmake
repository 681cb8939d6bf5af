# kavix_install_stripped(TARGET target DESTINATION folder): installs what the target's
# install() rule put in `folder` stripped, with its symbols in a separate debug file
# (FILE.debug, the name that the binary's .gnu_debuglink section records) installed beside
# it in the component Debug, which the default archives leave out. gdb finds such a file
# beside the binary by itself; so does the mingw-w64 gdb for a DLL or program.
function(kavix_install_stripped)
  cmake_parse_arguments(ARG "" "TARGET;DESTINATION" "" ${ARGN})
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/debug/${ARG_TARGET})
  set(debug_file ${folder}/$<TARGET_FILE_NAME:${ARG_TARGET}>.debug)
  add_custom_command(OUTPUT ${folder}/made
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${ARG_TARGET}> ${debug_file}
    COMMAND ${CMAKE_COMMAND} -E touch ${folder}/made
    DEPENDS ${ARG_TARGET}
    COMMENT "Keeping the symbols of ${ARG_TARGET} apart"
    VERBATIM)
  add_custom_target(${ARG_TARGET}_debug_file ALL DEPENDS ${folder}/made)
  install(CODE "
    set(installed \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${ARG_DESTINATION}/$<TARGET_FILE_NAME:${ARG_TARGET}>\")
    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --strip-debug --strip-unneeded
      \"--add-gnu-debuglink=${debug_file}\" \"\${installed}\" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR \"stripping \${installed} failed\")
    endif()"
    COMPONENT Runtime)
  install(FILES ${debug_file} DESTINATION ${ARG_DESTINATION} COMPONENT Debug)
endfunction()
