# The exported functions, read once from store/export_table.h (the one table of them, one
# "X(RESULT, NAME, ..." row a line): KAVIX_EXPORT_TABLE is that file, KAVIX_EXPORTS the names
# in its order, and KAVIX_EXPORTS_DEF the .def list made from them in the build folder. The
# Linux version script, the MSVC import library and the export checks are all made from them.
set(KAVIX_EXPORT_TABLE ${PROJECT_SOURCE_DIR}/store/export_table.h)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${KAVIX_EXPORT_TABLE})
file(STRINGS ${KAVIX_EXPORT_TABLE} table_rows REGEX "^ *X\\(")
# Each row ends in the macro's line continuation, which would escape the list's separator.
string(REPLACE "\\" "" table_rows "${table_rows}")
set(KAVIX_EXPORTS "")
foreach(row IN LISTS table_rows)
  if(NOT row MATCHES "^ *X\\([^,]+, *([A-Za-z_][A-Za-z0-9_]*), *[A-Za-z_][A-Za-z0-9_]*, *\\(")
    message(FATAL_ERROR "${KAVIX_EXPORT_TABLE}: a row not of the form "
      "X(RESULT, NAME, POINTER_TYPE, (PARAMETERS)): ${row}")
  endif()
  list(APPEND KAVIX_EXPORTS ${CMAKE_MATCH_1})
endforeach()
list(LENGTH KAVIX_EXPORTS KAVIX_EXPORT_COUNT)
if(KAVIX_EXPORT_COUNT EQUAL 0)
  message(FATAL_ERROR "no export names found in ${KAVIX_EXPORT_TABLE}")
endif()
unset(table_rows)

set(KAVIX_EXPORTS_DEF ${PROJECT_BINARY_DIR}/kavix_runtime.def)
list(JOIN KAVIX_EXPORTS "\n    " def_names)
file(CONFIGURE OUTPUT ${KAVIX_EXPORTS_DEF}
  CONTENT "LIBRARY kavix_runtime.dll\nEXPORTS\n    ${def_names}\n" @ONLY)
unset(def_names)
