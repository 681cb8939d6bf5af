# The parser and writer of the Orlo library as they were before they were rewritten for speed:
# the reference of the differential fuzz target and the "old" column of the benchmarks.
# Never linked into the library.
if(NOT TARGET kavix_reference_parser)
  set(dir ${CMAKE_CURRENT_LIST_DIR})
  add_library(kavix_reference_parser STATIC
    ${dir}/parser.cpp
    ${dir}/string_util.cpp
    ${dir}/xml_element.cpp
    ${dir}/xml_parser.cpp
    ${dir}/xml_writer.cpp)
  target_include_directories(kavix_reference_parser PUBLIC ${PROJECT_SOURCE_DIR}/fuzz)
  target_link_libraries(kavix_reference_parser PRIVATE kavix_warnings)
endif()
