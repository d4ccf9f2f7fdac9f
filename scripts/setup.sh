#!/usr/bin/env bash
# Installs what a step needs and this machine lacks, with apt-get (as root, or through sudo).
#
#   bash scripts/setup.sh [NEED...]
#
# Always: what building and testing on this machine take, and all that scripts/example.sh and
# scripts/test.sh use: CMake, Ninja (the presets' generator), g++ and GoogleTest. These exist
# for every Debian and Raspberry Pi OS architecture. Each NEED adds the tools of one step:
#   lint      clang-format, clang-tidy and python3 (scripts/lint.sh)
#   fuzz      clang, libFuzzer's runtime and xxd (scripts/fuzz.sh)
#   arm       Debian's arm64 and armhf cross compilers, GoogleTest's sources and qemu-user
#             (the arm64 and armhf presets)
#   windows   the mingw-w64 cross compiler, wine and GoogleTest's sources (the windows preset,
#             scripts/test_windows.sh, scripts/package_windows.sh)
#   package   what the Debian packages are made and checked with: dpkg-dev, file, binutils,
#             lintian, groff, mandoc and git (scripts/package.sh)
# Everything is checked first; only what is missing is installed, after one apt-get update.
set -euo pipefail

missing=()  # packages to install with what they recommend
bare=()     # packages to install without it
need_command() { command -v "$1" >/dev/null 2>&1 || missing+=("$2"); }
need_file() { [ -e "$1" ] || missing+=("$2"); }
bare_command() { command -v "$1" >/dev/null 2>&1 || bare+=("$2"); }
bare_file() { [ -e "$1" ] || bare+=("$2"); }

need_command cmake cmake
need_command ninja ninja-build
need_command g++ g++
need_file /usr/include/gtest/gtest.h libgtest-dev

for need in "$@"; do
  case $need in
    lint)
      need_command clang-format clang-format
      need_command clang-tidy clang-tidy
      need_command python3 python3
      ;;
    fuzz)
      need_command clang++ clang
      # libFuzzer's runtime for the architecture clang builds for, named after its builtins.
      if ! command -v clang++ >/dev/null 2>&1 ||
         ! [ -e "$(clang++ -print-libgcc-file-name --rtlib=compiler-rt | sed 's/builtins/fuzzer/')" ]; then
        missing+=(libclang-rt-dev)
      fi
      need_command xxd xxd  # a failing target's reproducer, shown in hexadecimal
      ;;
    arm)
      need_command aarch64-linux-gnu-g++ g++-aarch64-linux-gnu
      need_command arm-linux-gnueabihf-g++ g++-arm-linux-gnueabihf
      need_file /usr/src/googletest/googletest/CMakeLists.txt googletest
      # qemu-user without its recommended binfmt package: the tests call the emulator
      # themselves, and nothing here registers handlers for foreign binaries with the kernel.
      command -v qemu-aarch64 >/dev/null 2>&1 && command -v qemu-arm >/dev/null 2>&1 ||
        bare+=(qemu-user)
      ;;
    windows)
      # 64-bit wine alone runs the 64-bit programs: no i386 architecture and no wine32 are
      # needed, and nothing of what wine only recommends.
      bare_command x86_64-w64-mingw32-g++-posix g++-mingw-w64-x86-64-posix
      bare_command x86_64-w64-mingw32-objdump binutils-mingw-w64-x86-64
      bare_command wine wine
      bare_file /usr/lib/wine/wine64 wine64
      bare_file /usr/src/googletest/CMakeLists.txt googletest  # built by the cross compiler
      ;;
    package)
      need_command dpkg-shlibdeps dpkg-dev
      need_command dpkg-parsechangelog dpkg-dev
      need_command file file  # CPack runs it to find the programs for dpkg-shlibdeps
      need_command readelf binutils
      need_command lintian lintian
      need_command groff groff-base
      need_command mandoc mandoc
      need_command git git  # the fresh clones of the reproducibility check
      ;;
    *) echo "setup: no such need: $need (lint, fuzz, arm, windows, package)" >&2; exit 2 ;;
  esac
done

# A package named twice is installed once.
mapfile -t missing < <(printf '%s\n' "${missing[@]}" | sed '/^$/d' | sort -u)
mapfile -t bare < <(printf '%s\n' "${bare[@]}" | sed '/^$/d' | sort -u)
[ ${#missing[@]} -gt 0 ] || [ ${#bare[@]} -gt 0 ] || exit 0

echo "setup: installing ${missing[*]} ${bare[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

# Runs apt-get, waiting while another package manager holds its lock (another apt-get, the
# unattended upgrades of a fresh Raspberry Pi): it says once that it waits, and gives up after
# ten minutes. Any other failure fails at once.
apt_get() {
  local err waited=0
  err=$(mktemp)
  while :; do
    if DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 "$@" \
         >/dev/null 2>"$err"; then
      rm -f "$err"
      return 0
    fi
    if ! grep -q -E 'Could not get lock|Unable to lock|is held by process' "$err" ||
       [ "$waited" -ge 600 ]; then
      cat "$err" >&2
      rm -f "$err"
      return 1
    fi
    [ "$waited" -gt 0 ] || echo "setup: waiting for the package manager's lock (another apt-get or unattended upgrades)"
    sleep 5
    waited=$((waited + 5))
  done
}

apt_get update -qq
if [ ${#missing[@]} -gt 0 ]; then
  apt_get install -y -qq "${missing[@]}"
fi
if [ ${#bare[@]} -gt 0 ]; then
  apt_get install -y -qq --no-install-recommends "${bare[@]}"
fi
