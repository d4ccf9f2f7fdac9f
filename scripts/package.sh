#!/usr/bin/env bash
# Builds the release artifacts into build/artifacts and checks each of them:
#   station-lookup_<version>_amd64.deb, _arm64.deb and _armhf.deb, each built in
#   build/package-<arch> with Debian's hardening flags (the ARM ones with Debian's cross
#   compilers), and the Windows zip (scripts/package_windows.sh).
# For each package: lintian --pedantic (all tags shown, experimental ones too) reports nothing
# above an informational tag; the unpacked programs run and report the project's version (the
# ARM ones under qemu-user) and use the system's C and C++ libraries; the package holds exactly
# the files tests/install/expected_files.sh lists (programs, man pages, documents, gzipped over
# 4 KiB, and the examples), none of them anywhere a service or cron would find it, and no
# maintainer script; its control fields are right. The packages are reproducible: the same
# commit built again in a fresh clone elsewhere, its files' times changed, gives the same bytes.
# Both man pages lint clean with groff and mandoc. At the end every artifact is listed with its
# size.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh package arm

fail() { echo "package: $*" >&2; exit 1; }

# The version as project() in CMakeLists.txt declares it; the changelog's last entry is for it.
version=$(sed -n 's/^project(station-lookup VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || fail "no project version in CMakeLists.txt"
logged=$(dpkg-parsechangelog -l packaging/changelog -S Version)
[ "$logged" = "$version" ] || fail "packaging/changelog ends at $logged, the project is at $version"

# What makes two builds of one commit alike: every file in the packages dated at the commit,
# and Debian's umask, whose modes the archive's members carry.
commit=$(git rev-parse HEAD)
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct "$commit")}
umask 022

artifacts=build/artifacts
rm -rf "$artifacts"
mkdir -p "$artifacts"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/station-package-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# build_deb SOURCE ARCH DEST [TOOLCHAIN_FILE]: configures, builds and packages the tree at
# SOURCE in SOURCE/build/package-ARCH with the compiler and linker flags Debian builds that
# architecture's packages with, and copies the package into DEST.
build_deb() {
  local source=$1 arch=$2 dest=$3 toolchain=${4:-}
  local build=$source/build/package-$arch log=$scratch/$arch-$(basename "$source")
  debian_flags() {
    (cd "$source" && DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_HOST_ARCH=$arch dpkg-buildflags --get "$1")
  }
  local configure=(-S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSTATION_TESTS=OFF
                   "-DCMAKE_CXX_FLAGS=$(debian_flags CPPFLAGS) $(debian_flags CXXFLAGS)"
                   "-DCMAKE_EXE_LINKER_FLAGS=$(debian_flags LDFLAGS)")
  [ -z "$toolchain" ] || configure+=("-DCMAKE_TOOLCHAIN_FILE=$source/$toolchain")
  cmake "${configure[@]}" >"$log.configure" 2>&1 ||
    { cat "$log.configure" >&2; fail "configuring $build failed"; }
  cmake --build "$build" >"$log.build" 2>&1 || { cat "$log.build" >&2; fail "building $build failed"; }
  rm -f "$build"/station-lookup_*.deb
  (cd "$build" && cpack -G DEB) >"$log.cpack" 2>&1 ||
    { cat "$log.cpack" >&2; fail "cpack in $build failed"; }
  local deb=$build/station-lookup_${version}_$arch.deb
  [ -f "$deb" ] || fail "cpack made no $deb"
  cp "$deb" "$dest/"
}

# build_debs SOURCE DEST: the three packages of the tree at SOURCE.
build_debs() {
  build_deb "$1" amd64 "$2"
  build_deb "$1" arm64 "$2" cmake/toolchains/aarch64-linux-gnu.cmake
  build_deb "$1" armhf "$2" cmake/toolchains/arm-linux-gnueabihf.cmake
}

# check_deb ARCH ELF_MACHINE [EMULATOR...]: the checks of one package in build/artifacts. The
# programs' ELF header must name ELF_MACHINE (as readelf prints it); EMULATOR runs them.
check_deb() {
  local arch=$1 machine=$2
  shift 2
  local emulator=("$@")
  local deb=$artifacts/station-lookup_${version}_$arch.deb
  echo "== $deb"

  # Every tag lintian knows, the pedantic and experimental ones too; only informational ones
  # ("I:") may stand.
  echo "-- lintian --pedantic -I -E"
  local report
  report=$(lintian --pedantic -I -E "$deb" 2>&1 | grep -v '^running with root privileges') || true
  if [ -n "$report" ]; then
    echo "$report"
    ! grep -qvE '^(I|N): ' <<<"$report" || fail "lintian reports more than informational tags on $deb"
  fi

  local unpacked=$scratch/$arch
  dpkg-deb -x "$deb" "$unpacked"

  # The unpacked programs are for the package's architecture, use the system's shared C and
  # C++ libraries, and run from the package's own files.
  local program got
  for program in talviren morskale; do
    got=$(readelf -h "$unpacked/usr/bin/$program" | sed -n 's/^ *Machine: *//p')
    [ "$got" = "$machine" ] || fail "$arch: $program is for '$got', not '$machine'"
    got=$(readelf -d "$unpacked/usr/bin/$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
    grep -qx 'libstdc++\.so\.6' <<<"$got" ||
      fail "$arch: $program does not use the shared C++ library (it needs: $(echo $got))"
    got=$(grep -vE '^(lib[cm]\.so\.6|libstdc\+\+\.so\.6|libgcc_s\.so\.1|ld-linux[-a-z0-9_.]*\.so\.[0-9]+)$' \
            <<<"$got" || true)
    [ -z "$got" ] || fail "$arch: $program needs more than the C and C++ libraries: $got"
    got=$("${emulator[@]}" "$unpacked/usr/bin/$program" --version) ||
      fail "$arch: $program --version failed"
    [ "$got" = "$program $version" ] ||
      fail "$arch: $program --version printed '$got', not '$program $version'"
    "${emulator[@]}" "$unpacked/usr/bin/$program" --help >/dev/null ||
      fail "$arch: $program --help failed"
  done

  # What the package holds, all of it under /usr: nothing in /etc or a systemd or cron folder,
  # so the examples stay examples until a sysop copies them. No maintainer script either.
  echo "-- dpkg-deb -c"
  dpkg-deb -c "$deb"
  local files wanted
  files=$(cd "$unpacked" && find . \( -type f -o -type l \) -printf '%P\n' | LC_ALL=C sort)
  wanted=$(bash tests/install/expected_files.sh . | sed 's|^|usr/|')
  [ "$files" = "$wanted" ] || fail "$arch: the package does not hold the files it should:
$(diff <(echo "$wanted") <(echo "$files"))"
  local example
  for example in MORSKALE.INI cron.d/station-lookup systemd/talviren.service \
                 systemd/talviren.timer systemd/morskale.service systemd/morskale.timer; do
    local source=packaging/examples/$example
    [ "$example" != MORSKALE.INI ] || source=examples/station/MORSKALE.INI
    cmp -s "$unpacked/usr/share/doc/station-lookup/examples/$example" "$source" ||
      fail "$arch: the example $example differs from $source"
  done
  got=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | LC_ALL=C sort | tr '\n' ' ')
  [ "$got" = "./control ./md5sums " ] || fail "$arch: the control archive holds $got"

  # Control fields: version, architecture, and the target's own C and C++ libraries in
  # Depends, with versions (no cross package, no architecture qualifier).
  echo "-- control"
  dpkg-deb -f "$deb" Package Version Architecture Section Maintainer Depends
  [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "$arch: package version is not $version"
  [ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || fail "$arch: wrong Architecture"
  local depends library
  depends=$(dpkg-deb -f "$deb" Depends)
  for library in libc6 libstdc++6; do
    grep -qE "(^|, )${library//+/\\+} \(>= [0-9][^)]*\)" <<<"$depends" ||
      fail "$arch: Depends names no versioned $library: '$depends'"
  done
  if grep -qE ':|-cross' <<<"$depends"; then
    fail "$arch: Depends names cross or architecture-qualified packages: '$depends'"
  fi
}

build_debs . "$artifacts"
check_deb amd64 "Advanced Micro Devices X86-64"
check_deb arm64 AArch64 qemu-aarch64 -cpu cortex-a53 -L /usr/aarch64-linux-gnu
check_deb armhf ARM qemu-arm -cpu cortex-a7 -L /usr/arm-linux-gnueabihf

# Reproducible packages: the commit built again in a fresh clone at another path, with every
# file of the clone dated long ago, gives the same bytes. A tree that differs from its commit
# cannot be compared with it; its commit is then built in two such clones.
echo "== reproducible: the packages of $commit built again in a fresh clone"
clone() {  # clone DIR: a fresh clone of the commit in DIR, its files dated 2001
  git clone -q --no-checkout . "$1"
  git -C "$1" checkout -q --detach "$commit"
  find "$1" -path "$1/.git" -prune -o -type f -exec touch -d @1000000000 {} +
}
first=$artifacts
if [ -n "$(git status --porcelain)" ]; then
  echo "the tree differs from $commit: comparing two fresh clones of the commit"
  first=$scratch/first-debs
  mkdir -p "$first"
  clone "$scratch/first"
  build_debs "$scratch/first" "$first"
fi
again=$scratch/again-debs
mkdir -p "$again"
clone "$scratch/clone-of-the-commit"
build_debs "$scratch/clone-of-the-commit" "$again"
for arch in amd64 arm64 armhf; do
  name=station-lookup_${version}_$arch.deb
  if ! cmp "$first/$name" "$again/$name"; then
    diff <(dpkg-deb -c "$first/$name") <(dpkg-deb -c "$again/$name") >&2 || true
    fail "$name is not the same in two builds of $commit"
  fi
  echo "$name: the same $(stat -c %s "$again/$name") bytes"
done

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
