#!/usr/bin/env bash
# Builds the Debian package in build/package and checks it: the unpacked programs run and
# report the project's version, the package holds what it should, and both man pages lint
# clean with groff and mandoc.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

build=build/package
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSTATION_TESTS=OFF >/dev/null
cmake --build "$build" >/dev/null
rm -f "$build"/station-lookup_*.deb
(cd "$build" && cpack -G DEB >/dev/null)

fail() { echo "package: $*" >&2; exit 1; }

# The version as project() in CMakeLists.txt declares it.
version=$(sed -n 's/^project(station-lookup VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || fail "no project version in CMakeLists.txt"
shopt -s nullglob
debs=("$build"/station-lookup_"$version"_*.deb)
[ ${#debs[@]} -eq 1 ] || fail "expected one station-lookup_${version}_*.deb in $build"
deb=${debs[0]}
echo "package: $deb"

unpacked=$(mktemp -d "${TMPDIR:-/tmp}/station-package-XXXXXX")
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"

# The unpacked programs run from the package's own files.
got=$("$unpacked/usr/bin/morskale" --version) || fail "morskale --version failed"
[ "$got" = "morskale $version" ] || fail "morskale --version printed '$got', not 'morskale $version'"
"$unpacked/usr/bin/talviren" --help >/dev/null || fail "talviren --help failed"
got=$("$unpacked/usr/bin/talviren" --version) || fail "talviren --version failed"
[ "$got" = "talviren $version" ] || fail "talviren --version printed '$got', not 'talviren $version'"

# What the package holds, and nothing but the runtime pieces.
echo "== dpkg-deb -c $deb"
dpkg-deb -c "$deb"
files=$(cd "$unpacked" && find . -type f | sort)
for want in ./usr/bin/talviren ./usr/bin/morskale \
            ./usr/share/man/man1/talviren.1 ./usr/share/man/man1/morskale.1 \
            ./usr/share/doc/station-lookup/README.md \
            ./usr/share/doc/station-lookup/MORSKALE.INI; do
  grep -qxF "$want" <<<"$files" || fail "the package lacks $want"
done
unexpected=$(grep -vE '^\./usr/(bin/(talviren|morskale)|share/man/man1/(talviren|morskale)\.1|share/doc/station-lookup/[^/]+)$' <<<"$files" || true)
[ -z "$unexpected" ] || fail "the package holds more than the runtime pieces:
$unexpected"

echo "== package control"
dpkg-deb -f "$deb" Package Version Architecture Section Maintainer Depends
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version is not $version"
[ -n "$(dpkg-deb -f "$deb" Depends)" ] || fail "the package has no Depends (shlibdeps)"

# The man pages render clean.
for page in docs/man/talviren.1 docs/man/morskale.1; do
  out=$(groff -man -ww -z "$page" 2>&1) || fail "groff failed on $page: $out"
  [ -z "$out" ] || fail "groff warns on $page:
$out"
  out=$(mandoc -Tlint "$page" 2>&1) || fail "mandoc -Tlint failed on $page: $out"
  [ -z "$out" ] || fail "mandoc -Tlint warns on $page:
$out"
done
echo "package: $deb passed"
