# The parts of the Orlo library that were rewritten for speed, as they were before: the element
# parser, the element tree with its writability rules, the writer and the line-end
# normalisation. What was never rewritten (the character cursor, trimming) comes from
# kavix_xml itself. The reference of the differential fuzz target and the "old" column of the
# benchmarks; never linked into the library.
if(NOT TARGET kavix_reference_parser)
  set(dir ${CMAKE_CURRENT_LIST_DIR})
  add_library(kavix_reference_parser STATIC
    ${dir}/string_util.cpp
    ${dir}/xml_element.cpp
    ${dir}/xml_parser.cpp
    ${dir}/xml_writer.cpp)
  target_include_directories(kavix_reference_parser PUBLIC ${PROJECT_SOURCE_DIR}/fuzz)
  target_link_libraries(kavix_reference_parser PUBLIC kavix_xml PRIVATE kavix_warnings)
endif()
