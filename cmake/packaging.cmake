# packaging.cmake: what `cmake --install` puts next to the two programs, and the Debian package.
#
# The programs' own install rules live in harvester/ and updater/. Here: the man pages, the
# sysop's documentation, the copyright and changelog, and the examples (a settings file, cron
# and systemd), then CPack for one DEB package that holds only these runtime pieces. Nothing of
# the tests is installed (they have no install rules, and a GoogleTest built from source for a
# cross build is kept out).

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

install(FILES ${station_man_dir}/talviren.1.gz ${station_man_dir}/morskale.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The sysop's documentation in the doc directory: the README and every guide at the top of
# docs/ (the man pages stay out, and so does docs/development.md, which is about the source
# tree). As Debian's dh_compress does, a file over 4 KiB is installed gzipped (README.md.gz),
# a smaller one as it is. Whether a file is over 4 KiB is decided when CMake configures, and a
# change to any of them configures again, so an edit that crosses the line is followed.
file(GLOB station_guides CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md)
list(FILTER station_guides EXCLUDE REGEX "/development\\.md$")
foreach(document ${PROJECT_SOURCE_DIR}/README.md ${station_guides})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${document})
  file(SIZE ${document} size)
  get_filename_component(name ${document} NAME)
  if(size GREATER 4096)
    station_gzip(${document} ${station_doc_dir}/${name}.gz)
    install(FILES ${station_doc_dir}/${name}.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
  else()
    install(FILES ${document} DESTINATION ${CMAKE_INSTALL_DOCDIR})
  endif()
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${station_doc_dir}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
add_custom_target(station_gzipped_docs ALL DEPENDS ${station_gzipped})

# Examples a sysop copies into place, none of them active where the package puts them: the
# settings file, a cron.d file, and a systemd service and timer for each program.
set(station_examples ${PROJECT_SOURCE_DIR}/packaging/examples)
install(FILES ${PROJECT_SOURCE_DIR}/examples/station/MORSKALE.INI
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(FILES ${station_examples}/cron.d/station-lookup
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/cron.d)
install(FILES ${station_examples}/systemd/talviren.service ${station_examples}/systemd/talviren.timer
              ${station_examples}/systemd/morskale.service ${station_examples}/systemd/morskale.timer
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/systemd)

# A stripped install (cpack, cmake --install --strip) also drops the sections that say which
# compiler made the programs, as Debian's dh_strip does.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(program talviren morskale)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
                              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}\"
                      RESULT_VARIABLE status)
      if(NOT status EQUAL 0)
        message(FATAL_ERROR \"objcopy failed on \${program}\")
      endif()
    endforeach()
  endif()")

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
# Debian's armhf runs on ARMv7 and later, not on the ARMv6 boards of the first Raspberry Pis.
if(STATION_DEBIAN_ARCHITECTURE STREQUAL "armhf")
  string(APPEND CPACK_PACKAGE_DESCRIPTION "\n"
    "This package is for ARMv7 boards (Raspberry Pi 2 and later); the ARMv6"
    "\nboards (Pi 1, Zero, Zero W) build the programs from source.")
endif()
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The same bytes from every build of one commit: the files' times are SOURCE_DATE_EPOCH (the
# commit's time, scripts/package.sh sets it), CPack writes the members in sorted order with
# root as their owner, and the directories' modes are these whatever the builder's umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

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
