#!/usr/bin/env bash
# Builds the Windows zip (CPack's ZIP generator, from the windows preset's build) and checks its
# layout: flat, so that "Extract All" into C:\BBS\TOOLS gives C:\BBS\TOOLS\talviren.exe as
# README.txt says; the two programs, README.txt, LOOKUP.BAT, MORSKALE.INI and LICENSE.txt and
# nothing else (no man page, no README.md); every text with CR LF line ends; every file named
# in README.txt. Lists the zip with its size. scripts/test_windows.sh runs what it holds.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh windows
cmake --preset windows >/dev/null
cmake --build --preset windows --target talviren morskale >/dev/null
build=build/windows
version=$(sed -n 's/^project(station-lookup VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
zip=$build/station-lookup-$version-win64.zip
rm -f "$zip"
(cd "$build" && cpack -G ZIP >/dev/null)
[ -f "$zip" ] || { echo "package_windows: no $zip" >&2; exit 1; }
fail() { echo "package_windows: $zip: $*" >&2; exit 1; }

listing=$(cmake -E tar tf "$zip" | LC_ALL=C sort)
wanted=$(printf '%s\n' LICENSE.txt LOOKUP.BAT MORSKALE.INI README.txt morskale.exe talviren.exe)
[ "$listing" = "$wanted" ] || fail "holds other files than it should:
$(diff <(echo "$wanted") <(echo "$listing"))"

unpacked=$(mktemp -d "${TMPDIR:-/tmp}/station-zip-XXXXXX")
trap 'rm -rf "$unpacked"' EXIT
(cd "$unpacked" && cmake -E tar xf "$OLDPWD/$zip")
for text in LICENSE.txt LOOKUP.BAT MORSKALE.INI README.txt; do
  ! LC_ALL=C grep -qv $'\r$' "$unpacked/$text" || fail "$text has a line without CR LF"
  tail -c 2 "$unpacked/$text" | cmp -s - <(printf '\r\n') || fail "$text does not end in CR LF"
done
for file in $wanted; do
  grep -qF "  $file " "$unpacked/README.txt" || fail "README.txt does not name $file in its list"
done
grep -qF "station-lookup $version for Windows" "$unpacked/README.txt" ||
  fail "README.txt does not name version $version"

echo "== $zip"
echo "$listing" | sed 's/^/  /'
echo "package_windows: $zip $(stat -c %s "$zip") bytes"
