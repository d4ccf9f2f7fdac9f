#!/usr/bin/env bash
# Builds the Windows zip (CPack's ZIP generator, from the windows preset's build) and lists it:
# its contents and its size.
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

listing=$(cmake -E tar tf "$zip")
top=station-lookup-$version-win64
for want in talviren.exe morskale.exe README.md MORSKALE.INI docs/reliability.md \
            docs/man/talviren.1 docs/man/morskale.1; do
  grep -qxF "$top/$want" <<<"$listing" || { echo "package_windows: $zip lacks $want" >&2; exit 1; }
done
echo "== $zip"
echo "$listing" | grep -v '/$' | sed 's/^/  /'
echo "package_windows: $zip $(stat -c %s "$zip") bytes"
