# debian-cross.cmake: what the Debian cross toolchain files share. The including file sets
# STATION_TARGET_TRIPLET (the GNU triplet, the compilers' prefix) and
# STATION_DEBIAN_ARCHITECTURE (the package architecture) first.
#
# Debian's cross compilers keep the target's C library, libstdc++ and headers in the sysroot
# /usr/<triplet>; libraries and packages are looked for there only, so that nothing built for
# this machine (its GoogleTest, for one) is taken by mistake. Programs are this machine's.
set(CMAKE_C_COMPILER ${STATION_TARGET_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${STATION_TARGET_TRIPLET}-g++)
set(STATION_TARGET_SYSROOT /usr/${STATION_TARGET_TRIPLET})
set(CMAKE_FIND_ROOT_PATH ${STATION_TARGET_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
