#!/usr/bin/env bash
# install_test.sh BUILD_DIR SOURCE_DIR TALVIREN MORSKALE
#
# Installs BUILD_DIR into a scratch prefix with `cmake --install`, checks the installed files,
# then runs the installed talviren and morskale on one fresh copy of examples/station and the
# build tree's TALVIREN and MORSKALE on another, and compares what the two runs leave in the
# message directory byte for byte. Any difference or missing file fails the test.
#
# STATION_EMULATOR, when set, is the command line (words separated by spaces) through which the
# programs of a cross build run on this machine.
set -euo pipefail

[ $# -eq 4 ] || { echo "usage: $0 BUILD_DIR SOURCE_DIR TALVIREN MORSKALE" >&2; exit 2; }
build_dir=$1
source_dir=$2
built_talviren=$3
built_morskale=$4
cmake_command=${STATION_CMAKE:-cmake}
read -r -a emulator <<<"${STATION_EMULATOR:-}"
run_program() { "${emulator[@]}" "$@"; }

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/station-install-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix

# 1. Install into the scratch prefix.
if ! "$cmake_command" --install "$build_dir" --prefix "$prefix" >"$scratch/install.log" 2>&1; then
  cat "$scratch/install.log" >&2
  echo "FAIL: cmake --install $build_dir failed" >&2
  exit 1
fi

# 2. The installed files: the runtime pieces (expected_files.sh lists them), each the same as its
# source, and nothing else.
docdir=share/doc/station-lookup
examples=$docdir/examples
files_of=$(dirname "$0")/expected_files.sh
mapfile -t expected < <(bash "$files_of" "$source_dir")
for file in "${expected[@]}"; do
  [ -f "$prefix/$file" ] || fail "not installed: $file"
done
for file in bin/talviren bin/morskale; do
  [ -x "$prefix/$file" ] || fail "not executable: $file"
done
check_same() {  # installed file, its source
  if [ -f "$prefix/$1" ] && ! cmp -s "$prefix/$1" "$2"; then
    fail "$1 differs from $2"
  fi
}
# A gzipped file: its source, compressed with neither a name nor a time in the header (gzip -n),
# so that the same source always installs the same bytes.
check_gzipped() {  # installed file, its source
  [ -f "$prefix/$1" ] || return 0
  if ! gzip -dc "$prefix/$1" 2>/dev/null | cmp -s - "$2"; then
    fail "$1 does not unpack to $2"
  fi
  local flags mtime
  flags=$(od -An -tu1 -j3 -N1 "$prefix/$1" | tr -d ' ')
  mtime=$(od -An -tu4 -j4 -N4 "$prefix/$1" | tr -d ' ')
  [ $((flags & 8)) -eq 0 ] || fail "$1 stores a file name (not gzip -n)"
  [ "$mtime" = 0 ] || fail "$1 stores a time stamp (not gzip -n)"
}
check_gzipped share/man/man1/talviren.1.gz "$source_dir/docs/man/talviren.1"
check_gzipped share/man/man1/morskale.1.gz "$source_dir/docs/man/morskale.1"
check_gzipped "$docdir/changelog.gz" "$source_dir/packaging/changelog"
while read -r name document; do
  case $name in
    *.gz) check_gzipped "$name" "$document" ;;
    *) check_same "$name" "$document" ;;
  esac
done < <(bash "$files_of" --documents "$source_dir")
check_same "$docdir/copyright" "$source_dir/packaging/copyright"
check_same "$examples/MORSKALE.INI" "$source_dir/examples/station/MORSKALE.INI"
for example in cron.d/station-lookup systemd/talviren.service systemd/talviren.timer \
               systemd/morskale.service systemd/morskale.timer; do
  check_same "$examples/$example" "$source_dir/packaging/examples/$example"
done
installed=$(cd "$prefix" && find . \( -type f -o -type l \) -printf '%P\n' | LC_ALL=C sort)
wanted=$(printf '%s\n' "${expected[@]}")
if [ "$installed" != "$wanted" ]; then
  fail "the installed files are not the runtime pieces; installed but not expected:
$(LC_ALL=C comm -23 <(echo "$installed") <(echo "$wanted"))"
fi

# The installed programs report the version project() declares.
version=$(sed -n 's/^project(station-lookup VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
[ -n "$version" ] || fail "no project version in $source_dir/CMakeLists.txt"
for program in talviren morskale; do
  if [ -x "$prefix/bin/$program" ]; then
    got=$(run_program "$prefix/bin/$program" --version 2>&1) || fail "$program --version exited $?"
    [ "$got" = "$program $version" ] || fail "$program --version printed '$got'"
  fi
done

if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s) in the installed files" >&2
  exit 1
fi

# 3. The same run of both programs on two fresh copies of the example station.
run_station() {  # station dir, talviren, morskale
  local station=$1
  mkdir -p "$station"
  cp -R "$source_dir/examples/station/." "$station/"
  printf 'MSGDIR=%s\r\nHOMEDIR=%s\r\n' "$station/msgs" "$station" >"$station/MORSKALE.INI"
  local status=0
  (cd "$station" && run_program "$2" >"$station/talviren.out" 2>&1) || status=$?
  [ "$status" -eq 0 ] || { fail "$2 exited $status in $station"; cat "$station/talviren.out" >&2; }
  status=0
  (cd "$station" && run_program "$3" >"$station/morskale.out" 2>"$station/morskale.err") || status=$?
  [ "$status" -eq 0 ] || { fail "$3 exited $status in $station"; cat "$station/morskale.out" >&2; }
}
run_station "$scratch/installed" "$prefix/bin/talviren" "$prefix/bin/morskale"
run_station "$scratch/built" "$built_talviren" "$built_morskale"

for file in HLOOKUP.BB NEWADR.IN MSGNO.FIL HLOOKUP.OLD; do
  a=$scratch/installed/msgs/$file
  b=$scratch/built/msgs/$file
  [ -f "$a" ] || fail "the installed programs left no $file"
  [ -f "$b" ] || fail "the build-tree programs left no $file"
  if [ -f "$a" ] && [ -f "$b" ] && ! cmp "$a" "$b" >&2; then
    fail "$file differs between the installed and the build-tree programs"
  fi
done
# Both runs did the work, so that the comparison means something: a harvest was read, a
# message number stored, and the lookup file changed.
for side in installed built; do
  msgs=$scratch/$side/msgs
  [ -s "$msgs/NEWADR.IN" ] || fail "$side: NEWADR.IN is empty"
  [ -s "$msgs/MSGNO.FIL" ] || fail "$side: MSGNO.FIL is empty"
  [ -e "$msgs/LOOKUP.IN" ] && fail "$side: LOOKUP.IN was not taken up"
  if [ -f "$msgs/HLOOKUP.BB" ] && cmp -s "$msgs/HLOOKUP.BB" \
       "$source_dir/examples/station/msgs/HLOOKUP.BB"; then
    fail "$side: HLOOKUP.BB did not change"
  fi
done
listing() { (cd "$1" && LC_ALL=C ls -A); }
if [ "$(listing "$scratch/installed/msgs")" != "$(listing "$scratch/built/msgs")" ]; then
  fail "the two message directories hold different files:
$(diff <(listing "$scratch/installed/msgs") <(listing "$scratch/built/msgs"))"
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "installed programs and docs in $prefix match the build tree ($version)"
