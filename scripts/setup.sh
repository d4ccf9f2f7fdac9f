#!/usr/bin/env bash
# Installs what building, testing and packaging need and this machine lacks.
# Runs apt-get (as root) only when something is missing.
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
if ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  missing+=(libclang-rt-dev)
fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
fi
