#!/usr/bin/env bash
# Builds the Windows programs (preset windows: mingw-w64, static runtime) and tests them under
# wine, headless, in a wine prefix of its own in a temporary folder:
#   1. each .exe imports system DLLs only;
#   2. the cross-built tests (ctest --preset windows): the real seam, directory forms, the error
#      table, and each program's version resource read back through the version API;
#   3. the frame, station, --check and --dry-run end-to-end tests of the Linux build, starting
#      the .exe files (STATION_WINE_PROGRAMS, see tests/support/station_dir.h);
#   4. --help, -h and /?: the Linux build's usage text in CR LF line ends, naming the Windows
#      temporary folder where the Linux one names $TMPDIR;
#   5. the example station, with MORSKALE.INI in each Windows form (a drive path, a relative
#      path, another drive, a UNC path); its files must equal the Linux build's byte for byte;
#   6. the zip (scripts/package_windows.sh) installed as its README.txt says, in C:\BBS\TOOLS
#      with LOOKUP.BAT and MORSKALE.INI in C:\BBS, and LOOKUP.BAT run as the Task Scheduler
#      would: a harvest, an update equal to the Linux build's, and a failed update's status
#      and log.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh windows

stage_start=$SECONDS
stage() {
  echo "-- $1 (after $((SECONDS - stage_start)) s)"
}
fail() { echo "windows: $*" >&2; exit 1; }

stage "build (preset windows)"
cmake --preset windows >/dev/null
cmake --build --preset windows >/dev/null
win=$PWD/build/windows
exes=("$win/harvester/talviren.exe" "$win/updater/morskale.exe")

stage "imports of the programs"
for exe in "${exes[@]}"; do
  dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | sort -u)
  foreign=$(grep -viE '^(kernel32|msvcrt|ucrtbase|advapi32|user32|ntdll|api-ms-win-.*)\.dll$' \
              <<<"$dlls" || true)
  [ -z "$foreign" ] || fail "$(basename "$exe") needs DLLs that Windows does not ship: $foreign"
  echo "$(basename "$exe"): $(stat -c %s "$exe") bytes, imports $(echo $dlls)"
done

# A prefix of our own, no display, no prompts to install Mono or Gecko; one wine server for the
# whole script, ended with it.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/station-windows-XXXXXX")
export WINEPREFIX=$scratch/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$scratch"
}
trap cleanup EXIT
stage "wine prefix"
mkdir -p "$WINEPREFIX"
wineserver -p
wine wineboot --init >/dev/null 2>&1

stage "platform tests under wine (ctest --preset windows)"
ctest --preset windows

stage "frame, station, run words, --check and --dry-run end-to-end tests under wine"
cmake --preset default >/dev/null
cmake --build --preset default --target e2e_tests lookup_check_tests talviren morskale >/dev/null
mkdir "$scratch/programs"
cp "${exes[@]}" "$scratch/programs/"
# The pseudo-terminal prompt test starts the Linux program on a terminal of its own: wine gives a
# program on a pseudo-terminal no console, so it has no Windows counterpart here.
wine_e2e='Frame.*:ExampleStation.*:DryRun.*:RunWords.*:-Frame.OnATerminalTheReportWaitsForAKey'
STATION_WINE_PROGRAMS=$scratch/programs build/default/tests/e2e/e2e_tests \
  --gtest_filter="$wine_e2e" --gtest_brief=1
STATION_WINE_PROGRAMS=$scratch/programs build/default/tests/updater/lookup_check_tests \
  --gtest_brief=1

stage "--help, -h, /?, -? and /h under wine"
for program in talviren morskale; do
  exe=$scratch/programs/$program.exe
  wine "$exe" --help >"$scratch/$program.help" || fail "$program.exe --help failed"
  ! LC_ALL=C grep -qv $'\r$' "$scratch/$program.help" || fail "$program.exe --help: a line without CR LF"
  ! grep -qF -e '$TMPDIR' -e '/tmp' "$scratch/$program.help" || fail "$program.exe --help names a Unix folder"
  for asks in -h /? -? /h; do
    wine "$exe" "$asks" | cmp -s - "$scratch/$program.help" || fail "$program.exe $asks is not its --help"
  done
  # The Linux build's usage text, in CR LF line ends and with Windows' temporary folder.
  build/default/*/"$program" --help | sed 's|\$TMPDIR or /tmp|%TMP% or %TEMP%|; s|$|\r|' |
    cmp -s - "$scratch/$program.help" || fail "$program.exe --help differs from the Linux build's"
  echo "$program.exe: --help, -h, /?, -? and /h print the usage text in CR LF line ends"
done
grep -qF '(under %TMP% or %TEMP%)' "$scratch/morskale.help" ||
  fail "morskale.exe --help does not say where the dry run's scratch files go"

stage "example station under wine, against the Linux build"
run_station() {  # run_station DIR START RUNNER... : talviren, then morskale, started in START
  local dir=$1 start=$2 runner=$3 ext=$4
  (cd "$start" && $runner "$dir/bin/talviren$ext" && $runner "$dir/bin/morskale$ext") \
    >"$dir/out" 2>"$dir/err" || fail "a run in $dir failed: $(cat "$dir/out" "$dir/err")"
  [ ! -s "$dir/out" ] || fail "a run in $dir printed: $(cat "$dir/out")"
}
new_station() {  # new_station DIR PROGRAM-FOLDER...
  mkdir -p "$1/bin" "$1/station"
  cp -R examples/station/. "$1/station/"
  rm "$1/station/MORSKALE.INI"
  cp "${@:2}" "$1/bin/"
}
linux=$scratch/linux
new_station "$linux" build/default/harvester/talviren build/default/updater/morskale
printf 'MSGDIR=msgs\r\nHOMEDIR=..\r\n' >"$linux/station/MORSKALE.INI"
run_station "$linux" "$linux/station" "" ""

winpath() { local p="Z:$1"; echo "${p//\//\\}"; }
mkdir -p "$WINEPREFIX/dosdevices/unc/localhost"
for form in drive relative other-drive unc; do
  w=$scratch/$form
  new_station "$w" "${exes[@]}"
  start=$w/station
  case $form in
    drive)
      msgdir=$(winpath "$w/station/msgs") homedir=$(winpath "$w/station") ;;
    relative)
      msgdir='.\msgs\' homedir='..' ;;
    other-drive)  # the station on D:, the run started on Z:
      ln -sfn "$w/station" "$WINEPREFIX/dosdevices/d:"
      start=$w/start msgdir='D:\msgs' homedir='D:\' ;;
    unc)  # the station as the share \\localhost\bbs
      ln -sfn "$w/station" "$WINEPREFIX/dosdevices/unc/localhost/bbs"
      start=$w/start msgdir='\\localhost\bbs\msgs' homedir='\\localhost\bbs' ;;
  esac
  mkdir -p "$start"
  printf 'MSGDIR=%s\r\nHOMEDIR=%s\r\n' "$msgdir" "$homedir" >"$start/MORSKALE.INI"
  run_station "$w" "$start" wine .exe
  if [ "$start" != "$w/station" ]; then
    [ "$(ls "$start")" = MORSKALE.INI ] || fail "$form: files made where the run started: $(ls "$start")"
  fi
  diff -r "$linux/station/msgs" "$w/station/msgs" >/dev/null ||
    fail "$form: the station's files differ from the Linux build's: $(diff -rq "$linux/station/msgs" "$w/station/msgs")"
  # The same complaints, each line in the system's own line end (CR LF on Windows).
  cmp <(tr -d '\r' <"$linux/err") <(tr -d '\r' <"$w/err") >/dev/null ||
    fail "$form: the programs' complaints differ"
  ! grep -q $'[^\r]$' "$w/err" || fail "$form: a complaint does not end in CR LF"
  echo "$form (MSGDIR=$msgdir HOMEDIR=$homedir): the files of msgs/ as on Linux"
done
rm -f "$WINEPREFIX/dosdevices/d:"

stage "the zip as README.txt installs it, run by LOOKUP.BAT"
bash scripts/package_windows.sh >/dev/null
version=$(sed -n 's/^project(station-lookup VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
bbs=$WINEPREFIX/drive_c/BBS
mkdir -p "$bbs/TOOLS" "$bbs/MAIL"
(cd "$bbs/TOOLS" && cmake -E tar xf "$OLDPWD/build/windows/station-lookup-$version-win64.zip")
cp "$bbs/TOOLS/LOOKUP.BAT" "$bbs/TOOLS/MORSKALE.INI" "$bbs/"
cp -R examples/station/msgs/. "$bbs/MAIL/"
lookup_bat() {  # lookup_bat [update]: LOOKUP.BAT started from another folder; its exit status
  local status=0
  (cd "$scratch" && wine cmd /c 'C:\BBS\LOOKUP.BAT' "$@" >/dev/null 2>&1) || status=$?
  echo "$status"
}
[ "$(lookup_bat)" = 0 ] || fail "LOOKUP.BAT (a harvest) failed: $(cat "$bbs/LOOKUP.LOG")"
[ -f "$bbs/MAIL/LOOKUP.IN" ] || fail "LOOKUP.BAT harvested nothing into C:\\BBS\\MAIL\\LOOKUP.IN"
cmp -s "$bbs/MAIL/HLOOKUP.BB" examples/station/msgs/HLOOKUP.BB || fail "a harvest changed HLOOKUP.BB"
[ "$(lookup_bat update)" = 0 ] || fail "LOOKUP.BAT update failed: $(cat "$bbs/LOOKUP.LOG")"
for file in HLOOKUP.BB HLOOKUP.OLD NEWADR.IN MSGNO.FIL; do
  cmp "$linux/station/msgs/$file" "$bbs/MAIL/$file" >/dev/null ||
    fail "LOOKUP.BAT update: $file differs from the Linux build's"
done
[ ! -e "$bbs/MAIL/LOOKUP.IN" ] || fail "LOOKUP.BAT update left LOOKUP.IN"
# What the programs said went to the log, and only that: the Linux programs' complaints.
cmp <(tr -d '\r' <"$linux/err") <(tr -d '\r' <"$bbs/LOOKUP.LOG") >/dev/null ||
  fail "LOOKUP.LOG holds other lines than the Linux programs printed: $(cat "$bbs/LOOKUP.LOG")"
! grep -q $'[^\r]$' "$bbs/LOOKUP.LOG" || fail "a line of LOOKUP.LOG does not end in CR LF"
rm "$bbs/MAIL/HLOOKUP.BB"
[ "$(lookup_bat update)" = 1 ] || fail "LOOKUP.BAT update without HLOOKUP.BB did not end with status 1"
grep -qF 'File not found in module MORSKALE at address ' "$bbs/LOOKUP.LOG" ||
  fail "LOOKUP.LOG lacks the failed update's report"
grep -qE ' morskale ended with exit status 1.$' "$bbs/LOOKUP.LOG" ||
  fail "LOOKUP.LOG does not say when the update failed"
# STATION with a trailing backslash is the same folder; one that cannot be entered is logged
# beside LOOKUP.BAT, with status 1.
sed 's/^set STATION=C:\\BBS\r$/set STATION=C:\\BBS\\\r/' "$bbs/TOOLS/LOOKUP.BAT" >"$bbs/LOOKUP.BAT"
grep -q '^set STATION=C:\\BBS\\'$'\r''$' "$bbs/LOOKUP.BAT" || fail "no STATION line to end in a backslash"
[ "$(lookup_bat)" = 0 ] || fail "LOOKUP.BAT with STATION=C:\\BBS\\ failed: $(cat "$bbs/LOOKUP.LOG")"
sed 's/^set STATION=C:\\BBS\r$/set STATION=C:\\NOSTATION\r/' "$bbs/TOOLS/LOOKUP.BAT" >"$bbs/LOOKUP.BAT"
[ "$(lookup_bat)" = 1 ] || fail "LOOKUP.BAT without its station folder did not end with status 1"
grep -qE ' LOOKUP.BAT cannot enter the station C:.NOSTATION'$'\r''$' "$bbs/LOOKUP.LOG" ||
  fail "LOOKUP.LOG does not say the station could not be entered: $(tail -2 "$bbs/LOOKUP.LOG")"
cp "$bbs/TOOLS/LOOKUP.BAT" "$bbs/"
echo "LOOKUP.BAT in C:\\BBS, the programs in C:\\BBS\\TOOLS: harvest and update as on Linux, a failed update logged with status 1"

stage "done"
echo "windows: all stages passed in $((SECONDS - stage_start)) s"
