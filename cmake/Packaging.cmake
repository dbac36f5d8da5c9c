# Installation as a Unix program and the Debian package.
#
#   cmake --install build [--prefix /usr/local] [--strip]
#        bin/korvel, share/man/man1/korvel.1.gz, share/doc/korvel/{copyright,changelog.gz},
#        share/bash-completion/completions/korvel
#   cd build && cpack                             korvel_<version>_<arch>.deb
#
# The version is the CMake project's (CMakeLists.txt), which the program
# shows in its title and --version, so that none of them can differ.
include(GNUInstallDirs)

set(KORVEL_VERSION "${PROJECT_VERSION}")

# The manual page as installed: doc/korvel.1 with the version and release
# date in its title line, compressed as Debian keeps manual pages.  The
# changelog's latest entry must name the same version.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/doc/korvel.1 ${PROJECT_SOURCE_DIR}/doc/changelog
             ${PROJECT_SOURCE_DIR}/doc/copyright)
file(READ ${PROJECT_SOURCE_DIR}/doc/korvel.1 KORVEL_MANPAGE)
string(REGEX REPLACE "^\\.TH KORVEL 1 \"[^\"]*\" \"KORVEL[^\"]*\""
       ".TH KORVEL 1 \"${KORVEL_RELEASE_DATE}\" \"KORVEL ${KORVEL_VERSION}\""
       KORVEL_MANPAGE_VERSIONED "${KORVEL_MANPAGE}")
if(KORVEL_MANPAGE_VERSIONED STREQUAL KORVEL_MANPAGE AND
   NOT KORVEL_MANPAGE MATCHES "KORVEL ${KORVEL_VERSION}\"")
  message(FATAL_ERROR "doc/korvel.1 does not begin with its .TH KORVEL 1 line")
endif()
file(WRITE ${CMAKE_BINARY_DIR}/korvel.1 "${KORVEL_MANPAGE_VERSIONED}")
file(STRINGS ${PROJECT_SOURCE_DIR}/doc/changelog KORVEL_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT KORVEL_CHANGELOG_TOP MATCHES "^korvel \\(${KORVEL_VERSION}\\) ")
  message(FATAL_ERROR "doc/changelog's latest entry is not version ${KORVEL_VERSION}: ${KORVEL_CHANGELOG_TOP}")
endif()
find_program(KORVEL_GZIP gzip REQUIRED)
foreach(pair "korvel.1;${CMAKE_BINARY_DIR}/korvel.1" "changelog;${PROJECT_SOURCE_DIR}/doc/changelog")
  list(GET pair 0 name)
  list(GET pair 1 source)
  execute_process(COMMAND ${KORVEL_GZIP} -9 -n -c ${source}
                  OUTPUT_FILE ${CMAKE_BINARY_DIR}/${name}.gz RESULT_VARIABLE gzip_status)
  if(NOT gzip_status EQUAL 0)
    message(FATAL_ERROR "gzip of ${source} failed")
  endif()
endforeach()

install(TARGETS korvel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_BINARY_DIR}/korvel.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/doc/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Bash's completion of the commands and their options, where the
# bash-completion package looks for it by the command's name.
install(FILES ${PROJECT_SOURCE_DIR}/doc/korvel.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME korvel)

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
# package's dependencies; libcups, loaded only to print through CUPS, and
# cairo and pango with the font of the drawn charts, loaded only to draw
# them, are recommended.
find_program(KORVEL_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(KORVEL_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libcups2, libpangocairo-1.0-0, libcairo2, fonts-dejavu-core")
# Only the program and its manual page go into the package.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};ALL;/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
