#!/usr/bin/env bash
# Installs what building, testing and packaging need and this machine lacks.
# Runs apt-get (as root) only when something is missing.
# With the argument "windows": also the Windows cross compiler and wine, to build and test the
# Windows programs.
set -euo pipefail

missing=()
need_command() { command -v "$1" >/dev/null 2>&1 || missing+=("$2"); }
need_file() { [ -e "$1" ] || missing+=("$2"); }

need_command cmake cmake
need_command ninja ninja-build
need_command g++ g++
need_command clang++ clang
need_command clang-format clang-format
need_command clang-tidy clang-tidy
need_command groff groff-base
need_command mandoc mandoc
need_command dpkg-shlibdeps dpkg-dev
need_command file file  # CPack runs it to find the programs for dpkg-shlibdeps
need_command python3 python3
need_file /usr/include/gtest/gtest.h libgtest-dev
# libFuzzer's runtime for the architecture clang builds for, named after its builtins library.
if ! command -v clang++ >/dev/null 2>&1 ||
   ! [ -e "$(clang++ -print-libgcc-file-name --rtlib=compiler-rt | sed 's/builtins/fuzzer/')" ]; then
  missing+=(libclang-rt-dev)
fi
# The ARM builds: Debian's cross compilers, GoogleTest's sources (built for the target), the
# emulator the ARM tests run under, and the package checks.
need_command aarch64-linux-gnu-g++ g++-aarch64-linux-gnu
need_command arm-linux-gnueabihf-g++ g++-arm-linux-gnueabihf
need_file /usr/src/googletest/googletest/CMakeLists.txt googletest
need_command readelf binutils
need_command lintian lintian
need_command dpkg-parsechangelog dpkg-dev
# qemu-user without its recommended binfmt package: the tests call the emulator themselves, and
# nothing here registers handlers for foreign binaries with the kernel.
bare=()
command -v qemu-aarch64 >/dev/null 2>&1 && command -v qemu-arm >/dev/null 2>&1 || bare+=(qemu-user)

if [ ${#missing[@]} -gt 0 ] || [ ${#bare[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]} ${bare[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  if [ ${#missing[@]} -gt 0 ]; then
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
  fi
  if [ ${#bare[@]} -gt 0 ]; then
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq \
      --no-install-recommends "${bare[@]}" >/dev/null
  fi
fi

# The Windows cross build and wine. 64-bit wine alone runs the 64-bit programs: no i386
# architecture and no wine32 are needed, and nothing of what wine only recommends.
if [ "${1:-}" = windows ]; then
  missing=()
  need_command x86_64-w64-mingw32-g++-posix g++-mingw-w64-x86-64-posix
  need_command x86_64-w64-mingw32-objdump binutils-mingw-w64-x86-64
  need_command wine wine
  need_file /usr/lib/wine/wine64 wine64
  need_file /usr/src/googletest/CMakeLists.txt libgtest-dev  # sources for the cross-built tests
  if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq \
      --no-install-recommends "${missing[@]}" >/dev/null
  fi
fi
