# The Debian package: the program and its man page (installed by the main list), the licence in
# Debian's machine-readable copyright format and a change log, both made from the sources here.
# The version is the project's.
# Debian wants a mail address for the maintainer; one at a reserved domain stands in until the
# project has a real one.
set(FOTOREN_MAINTAINER "fotoren developers <fotoren@example.org>")
set(debian_docs ${CMAKE_CURRENT_BINARY_DIR}/debian-docs)
set(doc_dir ${debian_docs}/share/doc/fotoren)

# copyright: the holder from LICENSE's notice, the terms that follow it as the licence's text
# (each line indented by one space, an empty line as " .").
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE licence)
if(NOT licence MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(.*[^\n])\n*$")
  message(FATAL_ERROR "LICENSE has no line 'Copyright (c) YEAR HOLDER' followed by the terms")
endif()
set(FOTOREN_COPYRIGHT "${CMAKE_MATCH_1}")
string(REPLACE "\n\n" "\n.\n" terms "${CMAKE_MATCH_2}")
string(REPLACE "\n" "\n " terms " ${terms}")
set(FOTOREN_LICENCE_TERMS "${terms}")
configure_file(cmake/debian/copyright.in ${doc_dir}/copyright @ONLY)

# changelog.gz: a native package's change log, compressed without a time stamp.
configure_file(cmake/debian/changelog.in ${CMAKE_CURRENT_BINARY_DIR}/changelog @ONLY)
add_custom_command(OUTPUT ${doc_dir}/changelog.gz
  COMMAND gzip -9n < ${CMAKE_CURRENT_BINARY_DIR}/changelog > ${doc_dir}/changelog.gz
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog
  VERBATIM)
add_custom_target(debian_docs ALL DEPENDS ${doc_dir}/changelog.gz)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "rename picture files in bulk")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "fotoren renames the *.JPG files of the current directory at once,
each to characters 7-8 and 10-19 of its old name, and shows every rename
on the terminal just before it is attempted. It takes no arguments but
--help and --version, asks no questions and never replaces an existing file.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${FOTOREN_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
# The documents go into the package only, not into `make install`: copied below /usr.
set(CPACK_INSTALLED_DIRECTORIES "${debian_docs};usr")
include(CPack)
