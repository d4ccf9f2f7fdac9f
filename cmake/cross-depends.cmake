# cross-depends.cmake: read by CPack (CPACK_PROJECT_CONFIG_FILE) when it packages a cross build
# for a Debian architecture. Sets the package's Depends from what dpkg-shlibdeps reports for the
# two programs against the cross toolchain's target libraries (the sysroot's lib/).
#
# Those libraries belong to Debian's cross packages, whose shlibs files name the target's
# packages with an architecture ("libc6:arm64 (>= 2.36)") or name the cross package itself
# ("libgcc-s1-arm64-cross (>= 3.3.1)"); both stand for the target's package of the plain name.
# A dependency that carries no version there ("libstdc++6:arm64") gets the upstream version of
# the cross package the programs were linked against: what they use is at most that.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

set(arch ${CPACK_DEBIAN_PACKAGE_ARCHITECTURE})
set(work ${CPACK_PACKAGE_DIRECTORY}/_CPack_Packages/cross-depends)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work}/debian)
file(TOUCH ${work}/debian/control)  # dpkg-shlibdeps runs in a package's source tree
file(STRINGS ${CPACK_STATION_PROGRAMS} programs)
execute_process(
  COMMAND dpkg-shlibdeps -O -l${CPACK_STATION_SYSROOT}/lib ${programs}
  WORKING_DIRECTORY ${work}
  RESULT_VARIABLE status OUTPUT_VARIABLE report ERROR_VARIABLE complaints)
if(NOT status EQUAL 0 OR NOT report MATCHES "^shlibs:Depends=([^\n]+)")
  message(FATAL_ERROR "dpkg-shlibdeps found no dependencies for ${programs}:\n${complaints}")
endif()
string(REPLACE ", " ";" reported "${CMAKE_MATCH_1}")

set(depends "")
foreach(item IN LISTS reported)
  string(REPLACE ":${arch}" "" item "${item}")
  string(REGEX REPLACE "^([^ ]+)-${arch}-cross" "\\1" item "${item}")
  if(NOT item MATCHES "\\(")
    execute_process(COMMAND dpkg-query -W -f=\${Version} ${item}-${arch}-cross
      RESULT_VARIABLE status OUTPUT_VARIABLE cross_version ERROR_QUIET)
    if(NOT status EQUAL 0 OR NOT cross_version MATCHES "^([0-9]+:)?[0-9][^-]*")
      message(FATAL_ERROR "no version of ${item}-${arch}-cross for the dependency on ${item}")
    endif()
    set(item "${item} (>= ${CMAKE_MATCH_0})")
  endif()
  list(APPEND depends "${item}")
endforeach()
list(JOIN depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
message(STATUS "CPack: Depends: ${CPACK_DEBIAN_PACKAGE_DEPENDS}")
