# packaging_windows.cmake: the Windows zip, made by CPack's ZIP generator from the windows build.
#
# One folder, station-lookup-<version>-win64, with the two programs at its top (built with a
# static runtime, so no DLL goes with them), the README, the guides and man pages of docs/, and
# an example MORSKALE.INI with Windows paths. Nothing of the tests is installed.

install(FILES
  ${PROJECT_SOURCE_DIR}/README.md
  ${PROJECT_SOURCE_DIR}/examples/windows/MORSKALE.INI
  DESTINATION .)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION docs)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME station-lookup)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Station Lookup Maintainers")
set(CPACK_PACKAGE_FILE_NAME station-lookup-${PROJECT_VERSION}-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)

include(CPack)
