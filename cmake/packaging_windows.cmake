# packaging_windows.cmake: the programs' version resources and the Windows zip, made by CPack's
# ZIP generator from the windows build.
#
# Each .exe carries a version resource (packaging/windows/version.rc.in, compiled by windres):
# the product, the file version and a description, as Explorer's Properties show them.
#
# The zip is flat: extracted into a folder (C:\BBS\TOOLS, as its README.txt says) it puts the
# programs straight into it, built with a static runtime so that no DLL goes with them, beside
# README.txt for Windows users, the batch file LOOKUP.BAT, an example MORSKALE.INI and the
# licence, every text with CR LF line ends. The Unix man pages and the tests stay out.

enable_language(RC)

# station_version_resource(PROGRAM DESCRIPTION): PROGRAM.exe gets its version resource.
function(station_version_resource program description)
  set(station_program ${program})
  set(station_description ${description})
  set(station_product ${PROJECT_NAME})
  set(station_vendor "Station Lookup Maintainers")
  file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE station_copyright REGEX "^Copyright " LIMIT_COUNT 1)
  set(resource ${PROJECT_BINARY_DIR}/${program}-version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/version.rc.in ${resource} @ONLY)
  target_sources(${program} PRIVATE ${resource})
endfunction()
station_version_resource(talviren "talviren, the station lookup harvester")
station_version_resource(morskale "morskale, the station lookup updater")

# The texts of the zip in CR LF line ends; LOOKUP.BAT and MORSKALE.INI have them in the tree.
set(station_windows_texts ${PROJECT_BINARY_DIR}/windows-texts)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt
  ${station_windows_texts}/README.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${station_windows_texts}/LICENSE.txt
  @ONLY NEWLINE_STYLE CRLF)
install(FILES
  ${station_windows_texts}/README.txt
  ${station_windows_texts}/LICENSE.txt
  ${PROJECT_SOURCE_DIR}/examples/windows/LOOKUP.BAT
  ${PROJECT_SOURCE_DIR}/examples/windows/MORSKALE.INI
  DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME station-lookup)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Station Lookup Maintainers")
set(CPACK_PACKAGE_FILE_NAME station-lookup-${PROJECT_VERSION}-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES ON)

include(CPack)
