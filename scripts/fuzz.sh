#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for SECONDS (default 20) on a scratch copy
# of its seed corpus, with its dictionary where it has one; without TARGET names, every target.
#
#   bash scripts/fuzz.sh [SECONDS] [TARGET...]
#
# What a target finds (a crash, a broken property, a timeout, a leak, too much memory) is kept
# as libFuzzer's reproducer in $FUZZ_ARTIFACTS/<target>/ (default build/fuzz-artifacts/<target>/),
# which outlives the run. A target that fails shows the end of its log, the reproducer's bytes
# and the command that runs it again; the other targets still run, and the script fails at the
# end. The folder of the reproducers is printed last.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-20}
shift || true
bash scripts/setup.sh fuzz
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz >/dev/null

artifacts=${FUZZ_ARTIFACTS:-build/fuzz-artifacts}
mkdir -p "$artifacts"
artifacts=$(cd "$artifacts" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/station-fuzz-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# The seed corpus of a target (fuzz/corpus/<name>): the station targets read the same input.
corpus_of() {
  case "$1" in
    station_twice) echo fuzz/corpus/station ;;
    *) echo "fuzz/corpus/$1" ;;
  esac
}
# The dictionaries of a target (fuzz/dict/), joined into one for -dict=.
dictionaries_of() {
  case "$1" in
    normalise) echo fuzz/dict/route_line.dict ;;
    station | station_twice) echo fuzz/dict/route_line.dict fuzz/dict/station.dict ;;
  esac
}

# Shows what a failed target left: the end of its log, then every reproducer it wrote.
show_failure() {
  local name=$1 target=$2 log=$3 found=0 unit
  echo "-- $name FAILED; the end of its log:" >&2
  grep -v -E '^#[0-9]+[[:space:]]+(INITED|NEW|REDUCE|pulse|RELOAD)' "$log" | tail -n 50 >&2
  while read -r unit; do
    [ -f "$unit" ] || continue
    found=1
    echo "-- reproducer $unit ($(wc -c <"$unit") bytes), its first bytes:" >&2
    xxd "$unit" | head -n 40 >&2
    echo "-- run it again with: $target $unit" >&2
  done < <(sed -n 's/.*Test unit written to //p' "$log")
  [ $found = 1 ] || echo "-- $name wrote no reproducer (see its log above)" >&2
}

shopt -s nullglob
if [ $# -gt 0 ]; then
  targets=()
  for name in "$@"; do targets+=("build/fuzz/fuzz/${name}"); done
else
  targets=(build/fuzz/fuzz/fuzz_*)
fi
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets built" >&2; exit 1; }
failed=()
for target in "${targets[@]}"; do
  [ -x "$target" ] || { echo "no fuzz target $target" >&2; exit 1; }
  name=$(basename "$target")
  short=${name#fuzz_}
  corpus="$scratch/$name"
  mkdir -p "$corpus" "$artifacts/$name"
  seeds=$(corpus_of "$short")
  [ -d "$seeds" ] && cp -R "$seeds/." "$corpus/"
  options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0
           -artifact_prefix="$artifacts/$name/")
  dicts=$(dictionaries_of "$short")
  if [ -n "$dicts" ]; then
    # shellcheck disable=SC2086  # the names hold no blanks
    cat $dicts >"$scratch/$name.dict"
    options+=(-dict="$scratch/$name.dict")
  fi
  echo "-- $name for ${seconds}s"
  log="$scratch/$name.log"
  if (cd "$scratch" && "$root/$target" "${options[@]}" "$corpus" 2>"$log"); then
    # The last status line, with the executions per second.
    grep -E "^#[0-9]+[[:space:]]+DONE" "$log" | tail -n 1 || grep -E "^Done" "$log" || true
  else
    show_failure "$name" "$target" "$log"
    failed+=("$name")
  fi
done
echo "fuzz reproducers are kept in $artifacts/<target>/"
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz targets that failed: ${failed[*]}" >&2
  exit 1
fi
