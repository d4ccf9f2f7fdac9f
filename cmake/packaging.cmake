# packaging.cmake: what `cmake --install` puts next to the two programs, and the Debian package.
#
# The programs' own install rules live in harvester/ and updater/. Here: the man pages, the
# sysop's documentation and an example settings file, then CPack for one DEB package that holds
# only these runtime pieces. Nothing of the tests is installed (they have no install rules, and
# GoogleTest comes from the system package, not from a bundled copy).

include(GNUInstallDirs)

install(FILES
  ${PROJECT_SOURCE_DIR}/docs/man/talviren.1
  ${PROJECT_SOURCE_DIR}/docs/man/morskale.1
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The guides for sysops: every *.md at the top of docs/ (the man pages stay out). The glob is
# checked again at each build, so a guide added later is installed without a fresh configure.
file(GLOB station_guides CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md)
install(FILES
  ${PROJECT_SOURCE_DIR}/README.md
  ${station_guides}
  ${PROJECT_SOURCE_DIR}/examples/station/MORSKALE.INI
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME station-lookup)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Station Lookup Maintainers")
set(CPACK_PACKAGE_CONTACT "Station Lookup Maintainers <sysop@example.org>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "keeps a packet-radio BBS station's address lookup file current")
# The long description, in lines for the control file.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Two batch programs for a packet-radio bulletin board station, run from cron"
  "or from a BBS event without any questions asked. talviren harvests the route"
  "lines at the head of the station's numbered message files (BB1.MSG, BB2.MSG,"
  "...) into LOOKUP.IN, remembering in MSGNO.FIL where it stopped. morskale"
  "merges the harvest into the sorted lookup file HLOOKUP.BB, keeps the previous"
  "file as HLOOKUP.OLD and logs every added or changed record in NEWADR.IN."
  "Both read their two directories from MORSKALE.INI in the directory they are"
  "started in.")
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

include(CPack)
