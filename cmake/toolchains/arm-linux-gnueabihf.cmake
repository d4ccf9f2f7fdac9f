# arm-linux-gnueabihf.cmake: 32-bit ARM Linux with hardware floating point (Debian armhf,
# 32-bit Raspberry Pi OS), built with Debian's cross compiler (g++-arm-linux-gnueabihf). The
# built programs and tests run on this machine under qemu-user, with the target's libraries
# taken from the cross sysroot, on the oldest processor Debian's armhf runs on among the
# Raspberry Pi boards (the Cortex-A7 of the Pi 2). The ARMv6 boards (Pi 1, Zero, Zero W) cannot
# run Debian's armhf code.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(STATION_TARGET_TRIPLET arm-linux-gnueabihf)
set(STATION_DEBIAN_ARCHITECTURE armhf)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -cpu cortex-a7 -L ${STATION_TARGET_SYSROOT})
