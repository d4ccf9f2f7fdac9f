# mingw-w64-x86_64.cmake: 64-bit Windows programs from Debian's mingw-w64 cross compiler.
#
# The POSIX-threads variant of the compiler (g++-mingw-w64-x86-64-posix) and a static runtime:
# talviren.exe and morskale.exe need no DLL beside them, only the system's own. When wine is on
# the machine it runs the cross-built tests (ctest), as the emulator CMake starts them with.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(STATION_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${STATION_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${STATION_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${STATION_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${STATION_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# libgcc, libstdc++ and winpthread linked in, so nothing but system DLLs is needed.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

find_program(STATION_WINE wine)
if(STATION_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${STATION_WINE})
endif()
