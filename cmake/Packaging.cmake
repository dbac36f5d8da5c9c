# Installation as a Unix program and the Debian package.
#
#   cmake --install build [--prefix /usr/local]   bin/korvel, share/man/man1/korvel.1
#   cd build && cpack                             korvel_<version>_<arch>.deb
#
# The version is the one the program shows in its title (the version line
# in src/run/version.h), so that the two cannot differ.
include(GNUInstallDirs)

install(TARGETS korvel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/doc/korvel.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

file(STRINGS ${PROJECT_SOURCE_DIR}/src/run/version.h KORVEL_VERSION_LINE
     REGEX "kVersionLine = \"Version [0-9.]+")
string(REGEX MATCH "Version ([0-9.]+)" _ "${KORVEL_VERSION_LINE}")
set(KORVEL_VERSION "${CMAKE_MATCH_1}")
if(NOT KORVEL_VERSION)
  message(FATAL_ERROR "no version number found in src/run/version.h")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvel)
set(CPACK_PACKAGE_VERSION ${KORVEL_VERSION})
set(CPACK_PACKAGE_VENDOR "KORVEL team")
set(CPACK_PACKAGE_CONTACT "KORVEL team <korvel@example.org>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "KORVEL team <korvel@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "genealogy charts from PAF 2 databases, in the terminal; GEDCOM export and import")
# The long description; CPack puts the summary line in front of it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "KORVEL reads a database of PAF (Personal Ancestral File) version 2
(INDIV2.DAT, MARR2.DAT, NAME2.DAT), builds an ancestor index and prints an
Ahnentafel chart and a descent-line chart to the screen, a text file or a
printer. Its export command writes the database as GEDCOM 5.5.1 for other
genealogy programs, and its import command makes a PAF 2 database from a
GEDCOM file.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
# The shared libraries the program links (the C++ runtime) become the
# package's dependencies; libcups, loaded only to print through CUPS, is
# recommended.
find_program(KORVEL_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(KORVEL_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libcups2")
# Only the program and its manual page go into the package.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};ALL;/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
