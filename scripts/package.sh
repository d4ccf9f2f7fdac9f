#!/usr/bin/env bash
# Builds the release artifacts into build/artifacts and checks each of them:
#   station-lookup_<version>_amd64.deb, _arm64.deb and _armhf.deb, each built in
#   build/package-<arch> with Debian's hardening flags (the ARM ones with Debian's cross
#   compilers). For each package: lintian reports no error and no warning, the unpacked programs
#   run and report the project's version (the ARM ones under qemu-user), the package holds what
#   it should and nothing else, and its control fields are right. Both man pages lint clean with
#   groff and mandoc. At the end every artifact is listed with its size.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

fail() { echo "package: $*" >&2; exit 1; }

# The version as project() in CMakeLists.txt declares it; the changelog's last entry is for it.
version=$(sed -n 's/^project(station-lookup VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || fail "no project version in CMakeLists.txt"
logged=$(dpkg-parsechangelog -l packaging/changelog -S Version)
[ "$logged" = "$version" ] || fail "packaging/changelog ends at $logged, the project is at $version"

artifacts=build/artifacts
rm -rf "$artifacts"
mkdir -p "$artifacts"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/station-package-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# build_deb ARCH [TOOLCHAIN_FILE]: configures, builds and packages build/package-ARCH with the
# compiler and linker flags Debian builds that architecture's packages with.
build_deb() {
  local arch=$1 toolchain=${2:-} build=build/package-$1
  debian_flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_HOST_ARCH=$arch dpkg-buildflags --get "$1"; }
  local configure=(-S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSTATION_TESTS=OFF
                   "-DCMAKE_CXX_FLAGS=$(debian_flags CPPFLAGS) $(debian_flags CXXFLAGS)"
                   "-DCMAKE_EXE_LINKER_FLAGS=$(debian_flags LDFLAGS)")
  [ -z "$toolchain" ] || configure+=("-DCMAKE_TOOLCHAIN_FILE=$toolchain")
  cmake "${configure[@]}" >"$scratch/configure-$arch.log" 2>&1 ||
    { cat "$scratch/configure-$arch.log" >&2; fail "configuring $build failed"; }
  cmake --build "$build" >"$scratch/build-$arch.log" 2>&1 ||
    { cat "$scratch/build-$arch.log" >&2; fail "building $build failed"; }
  rm -f "$build"/station-lookup_*.deb
  (cd "$build" && cpack -G DEB) >"$scratch/cpack-$arch.log" 2>&1 ||
    { cat "$scratch/cpack-$arch.log" >&2; fail "cpack in $build failed"; }
  local deb=$build/station-lookup_${version}_$arch.deb
  [ -f "$deb" ] || fail "cpack made no $deb"
  cp "$deb" "$artifacts/"
}

# check_deb ARCH ELF_MACHINE [EMULATOR...]: the checks of one package in build/artifacts. The
# programs' ELF header must name ELF_MACHINE (as readelf prints it); EMULATOR runs them.
check_deb() {
  local arch=$1 machine=$2
  shift 2
  local emulator=("$@")
  local deb=$artifacts/station-lookup_${version}_$arch.deb
  echo "== $deb"

  echo "-- lintian"
  local status=0 report
  report=$(lintian --fail-on error,warning "$deb" 2>&1) || status=$?
  grep -v '^running with root privileges' <<<"$report" || true
  [ "$status" -eq 0 ] || fail "lintian reports errors or warnings on $deb"

  local unpacked=$scratch/$arch
  dpkg-deb -x "$deb" "$unpacked"

  # The unpacked programs are for the package's architecture and run from its own files.
  local program got
  for program in talviren morskale; do
    got=$(readelf -h "$unpacked/usr/bin/$program" | sed -n 's/^ *Machine: *//p')
    [ "$got" = "$machine" ] || fail "$arch: $program is for '$got', not '$machine'"
    # The C++ runtime is linked in: the C library (with its maths part and its loader) is all a
    # program needs.
    got=$(readelf -d "$unpacked/usr/bin/$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' |
      grep -vE '^(lib[cm]\.so\.6|ld-linux[-a-z0-9_.]*\.so\.[0-9]+)$' || true)
    [ -z "$got" ] || fail "$arch: $program needs more than the C library: $got"
    got=$("${emulator[@]}" "$unpacked/usr/bin/$program" --version) ||
      fail "$arch: $program --version failed"
    [ "$got" = "$program $version" ] ||
      fail "$arch: $program --version printed '$got', not '$program $version'"
    "${emulator[@]}" "$unpacked/usr/bin/$program" --help >/dev/null ||
      fail "$arch: $program --help failed"
  done

  # What the package holds, and nothing but the runtime pieces.
  echo "-- dpkg-deb -c"
  dpkg-deb -c "$deb"
  local files want unexpected
  files=$(cd "$unpacked" && find . -type f | sort)
  for want in ./usr/bin/talviren ./usr/bin/morskale \
              ./usr/share/man/man1/talviren.1.gz ./usr/share/man/man1/morskale.1.gz \
              ./usr/share/doc/station-lookup/copyright \
              ./usr/share/doc/station-lookup/changelog.gz \
              ./usr/share/doc/station-lookup/README.md \
              ./usr/share/doc/station-lookup/MORSKALE.INI; do
    grep -qxF "$want" <<<"$files" || fail "$arch: the package lacks $want"
  done
  unexpected=$(grep -vE '^\./usr/(bin/(talviren|morskale)|share/man/man1/(talviren|morskale)\.1\.gz|share/doc/station-lookup/[^/]+)$' <<<"$files" || true)
  [ -z "$unexpected" ] || fail "$arch: the package holds more than the runtime pieces:
$unexpected"

  # Control fields: version, architecture, and the target's own C library in Depends, with a
  # version (no cross package, no architecture qualifier). The C++ runtime is linked in, so no
  # C++ library package is needed.
  echo "-- control"
  dpkg-deb -f "$deb" Package Version Architecture Section Maintainer Depends
  [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "$arch: package version is not $version"
  [ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || fail "$arch: wrong Architecture"
  local depends
  depends=$(dpkg-deb -f "$deb" Depends)
  grep -qE "(^|, )libc6 \(>= [0-9][^)]*\)" <<<"$depends" ||
    fail "$arch: Depends names no versioned libc6: '$depends'"
  if grep -qE "libstdc|libgcc" <<<"$depends"; then
    fail "$arch: Depends names the C++ runtime, which the programs link in: '$depends'"
  fi
  if grep -qE ':|-cross' <<<"$depends"; then
    fail "$arch: Depends names cross or architecture-qualified packages: '$depends'"
  fi
}

build_deb amd64
build_deb arm64 cmake/toolchains/aarch64-linux-gnu.cmake
build_deb armhf cmake/toolchains/arm-linux-gnueabihf.cmake
check_deb amd64 "Advanced Micro Devices X86-64"
check_deb arm64 AArch64 qemu-aarch64 -cpu cortex-a53 -L /usr/aarch64-linux-gnu
check_deb armhf ARM qemu-arm -cpu cortex-a7 -L /usr/arm-linux-gnueabihf

# The Windows zip, built and checked by its own script, listed with the packages.
bash scripts/package_windows.sh
cp build/windows/station-lookup-"$version"-win64.zip "$artifacts"/

# The man pages render clean.
for page in docs/man/talviren.1 docs/man/morskale.1; do
  out=$(groff -man -ww -z "$page" 2>&1) || fail "groff failed on $page: $out"
  [ -z "$out" ] || fail "groff warns on $page:
$out"
  out=$(mandoc -Tlint "$page" 2>&1) || fail "mandoc -Tlint failed on $page: $out"
  [ -z "$out" ] || fail "mandoc -Tlint warns on $page:
$out"
done

echo "== artifacts"
for artifact in "$artifacts"/*; do
  printf '%-50s %9d bytes\n' "$artifact" "$(stat -c %s "$artifact")"
done
echo "package: all artifacts passed"
