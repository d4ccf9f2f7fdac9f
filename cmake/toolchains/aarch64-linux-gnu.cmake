# aarch64-linux-gnu.cmake: 64-bit ARM Linux (Debian arm64, 64-bit Raspberry Pi OS), built with
# Debian's cross compiler (g++-aarch64-linux-gnu). The built programs and tests run on this
# machine under qemu-user, with the target's libraries taken from the cross sysroot, on the
# oldest processor of the 64-bit Raspberry Pi boards (the Cortex-A53 of the Pi 3 and Zero 2 W).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(STATION_TARGET_TRIPLET aarch64-linux-gnu)
set(STATION_DEBIAN_ARCHITECTURE arm64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -cpu cortex-a53 -L ${STATION_TARGET_SYSROOT})
