# The exported functions, read once from include/kavix_runtime.def (the one list of them):
# KAVIX_EXPORTS_DEF is the file, KAVIX_EXPORTS the names in its order. The Linux version
# script, the MSVC import library and the export-table test are all made from them.
set(KAVIX_EXPORTS_DEF ${PROJECT_SOURCE_DIR}/include/kavix_runtime.def)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${KAVIX_EXPORTS_DEF})
file(STRINGS ${KAVIX_EXPORTS_DEF} def_lines)
set(KAVIX_EXPORTS "")
foreach(line IN LISTS def_lines)
  string(STRIP "${line}" line)
  if(line MATCHES "^[A-Za-z_][A-Za-z0-9_]*$" AND NOT line STREQUAL "EXPORTS")
    list(APPEND KAVIX_EXPORTS ${line})
  endif()
endforeach()
list(LENGTH KAVIX_EXPORTS KAVIX_EXPORT_COUNT)
if(KAVIX_EXPORT_COUNT EQUAL 0)
  message(FATAL_ERROR "no export names found in ${KAVIX_EXPORTS_DEF}")
endif()
unset(def_lines)
