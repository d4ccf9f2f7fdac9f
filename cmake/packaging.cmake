# packaging.cmake: what `cmake --install` puts next to the two programs, and the Debian package.
#
# The programs' own install rules live in harvester/ and updater/. Here: the man pages, the
# sysop's documentation, the copyright and changelog, and an example settings file, then CPack
# for one DEB package that holds only these runtime pieces. Nothing of the tests is installed
# (they have no install rules, and a GoogleTest built from source for a cross build is kept out).

include(GNUInstallDirs)

# Man pages and the changelog are installed gzipped, as Debian wants them; gzip -9n stores no
# name and no time, so the same text always gives the same bytes.
find_program(STATION_GZIP gzip REQUIRED)
set(station_gzipped "")
function(station_gzip source output)
  get_filename_component(plain ${output} NAME_WLE)
  get_filename_component(directory ${output} DIRECTORY)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${directory}/${plain}
    COMMAND ${STATION_GZIP} -9nf ${directory}/${plain}
    DEPENDS ${source} VERBATIM)
  set(station_gzipped ${station_gzipped} ${output} PARENT_SCOPE)
endfunction()
set(station_man_dir ${PROJECT_BINARY_DIR}/man)
set(station_doc_dir ${PROJECT_BINARY_DIR}/doc)
station_gzip(${PROJECT_SOURCE_DIR}/docs/man/talviren.1 ${station_man_dir}/talviren.1.gz)
station_gzip(${PROJECT_SOURCE_DIR}/docs/man/morskale.1 ${station_man_dir}/morskale.1.gz)
station_gzip(${PROJECT_SOURCE_DIR}/packaging/changelog ${station_doc_dir}/changelog.gz)
add_custom_target(station_gzipped_docs ALL DEPENDS ${station_gzipped})

install(FILES ${station_man_dir}/talviren.1.gz ${station_man_dir}/morskale.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The guides for sysops: every *.md at the top of docs/ (the man pages stay out). The glob is
# checked again at each build, so a guide added later is installed without a fresh configure.
file(GLOB station_guides CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md)
install(FILES
  ${PROJECT_SOURCE_DIR}/README.md
  ${station_guides}
  ${PROJECT_SOURCE_DIR}/examples/station/MORSKALE.INI
  ${PROJECT_SOURCE_DIR}/packaging/copyright
  ${station_doc_dir}/changelog.gz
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
# The long description, in lines for the control file. No line may begin with a dot.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Two batch programs for a packet-radio bulletin board station, run from cron"
  "or from a BBS event without any questions asked. talviren harvests the route"
  "lines at the head of the station's numbered message files (BB1.MSG,"
  "BB2.MSG and on) into LOOKUP.IN, remembering in MSGNO.FIL where it stopped."
  "morskale merges the harvest into the sorted lookup file HLOOKUP.BB, keeps"
  "the previous file as HLOOKUP.OLD and logs every added or changed record in"
  "NEWADR.IN. Both read their two directories from MORSKALE.INI in the"
  "directory they are started in.")
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

# A cross build for a Debian architecture (cmake/toolchains/): the package is for the target,
# and its Depends are worked out by cmake/cross-depends.cmake when CPack runs, since CPack's own
# shlibdeps step finds no libraries for another architecture.
if(CMAKE_CROSSCOMPILING AND STATION_DEBIAN_ARCHITECTURE)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${STATION_DEBIAN_ARCHITECTURE})
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_STATION_SYSROOT ${STATION_TARGET_SYSROOT})
  set(CPACK_STATION_PROGRAMS ${PROJECT_BINARY_DIR}/station-programs.txt)
  file(GENERATE OUTPUT ${CPACK_STATION_PROGRAMS}
    CONTENT "$<TARGET_FILE:talviren>\n$<TARGET_FILE:morskale>\n")
  set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cross-depends.cmake)
endif()

include(CPack)
