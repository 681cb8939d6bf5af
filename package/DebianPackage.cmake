# The Debian package kavix-runtime_<version>-1_<arch>.deb, made by CPack's DEB generator from
# a build configured for the prefix /usr (the preset `debian`): the shared object in the
# multiarch folder (GNUInstallDirs' lib/<triplet> for /usr) with its soname link, the
# header, the pkg-config file and the CMake package, the tool with its manual page and bash
# completion, and the Python package in /usr/lib/python3/dist-packages, where Debian's
# python3 looks. Depends comes from dpkg-shlibdeps; the shlibs file and the ldconfig trigger
# make the library a proper shared library package.
set(debian_name kavix-runtime)
if(NOT CMAKE_INSTALL_DOCDIR STREQUAL "share/doc/${debian_name}")
  message(FATAL_ERROR "the Debian package needs CMAKE_INSTALL_DOCDIR=share/doc/${debian_name}")
endif()
if(NOT CMAKE_INSTALL_LIBDIR MATCHES "^lib/${CMAKE_LIBRARY_ARCHITECTURE}$")
  message(FATAL_ERROR "the Debian package needs the prefix /usr (the multiarch library folder)")
endif()
find_program(KAVIX_GZIP NAMES gzip REQUIRED)

# Debian's documentation files: the licence as copyright, the upstream changelog and the
# package's own, compressed as the policy asks (gzip -9n: no name, no time stamp).
set(debian_doc ${CMAKE_CURRENT_BINARY_DIR}/debian-doc)
file(MAKE_DIRECTORY ${debian_doc})
string(TIMESTAMP debian_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE ${debian_doc}/changelog.Debian "${debian_name} (${PROJECT_VERSION}-1) unstable; urgency=medium

  * Release ${PROJECT_VERSION}; see changelog.gz.

 -- ${KAVIX_COMPANY_NAME} runtime authors <runtime@kavix.invalid>  ${debian_date}
")
file(COPY_FILE ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${debian_doc}/changelog)
foreach(text changelog.Debian changelog)
  execute_process(COMMAND ${KAVIX_GZIP} -9nf ${debian_doc}/${text} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip of ${text} failed")
  endif()
endforeach()
install(FILES ${debian_doc}/changelog.Debian.gz ${debian_doc}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT Runtime)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR}
  RENAME copyright COMPONENT Runtime)

set(CPACK_GENERATOR DEB)
# The package's tree is the file system's, not under a folder of the archive's name.
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_PACKAGE_NAME ${debian_name})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KAVIX_COMPANY_NAME} runtime authors <runtime@kavix.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The synopsis is CPACK_PACKAGE_DESCRIPTION_SUMMARY; this is the extended description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "The Kavix runtime settings library keeps the run-time state of the Kavix
audio effect in one XML file. This package holds the shared library with its
header, pkg-config file and CMake package, the command-line tool
kavix_runtime_tool with its manual page and bash completion, and the Python
binding kavix_runtime.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS python3)
# The library folder's cache is refreshed through dpkg's ldconfig trigger.
file(WRITE ${debian_doc}/triggers "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${debian_doc}/triggers)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
