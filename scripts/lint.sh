#!/usr/bin/env bash
# Static checks of the sources.
#   bash scripts/lint.sh format   clang-format --dry-run -Werror over every *.cpp and *.h of
#                                 common, harvester, updater, tests, fuzz and bench
#   bash scripts/lint.sh tidy     clang-tidy (.clang-tidy) over every file of the default build,
#                                 every warning an error, one process per core
# Without an argument, both. Either fails on the first file that does not pass.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh lint

format() {
  local files patterns=()
  for dir in common harvester updater tests fuzz bench; do patterns+=("$dir/*.cpp" "$dir/*.h"); done
  mapfile -t files < <(git ls-files -- "${patterns[@]}")
  [ ${#files[@]} -gt 0 ] || { echo "lint: no sources found" >&2; exit 1; }
  clang-format --dry-run -Werror "${files[@]}"
  echo "clang-format: ${#files[@]} files keep the layout"
}

tidy() {
  [ -f build/default/compile_commands.json ] || cmake --preset default >/dev/null
  local files
  mapfile -t files < <(python3 -c '
import json, sys
for entry in json.load(open("build/default/compile_commands.json")):
    print(entry["file"])' | sort -u)
  [ ${#files[@]} -gt 0 ] || { echo "lint: no files in the default build" >&2; exit 1; }
  # The default build's flags are GCC's: clang ignores its LTO flags and warnings it does not know.
  printf '%s\0' "${files[@]}" |
    xargs -0 -n 1 -P "$(nproc)" clang-tidy -p build/default --quiet --warnings-as-errors='*' \
      --extra-arg=-Wno-ignored-optimization-argument --extra-arg=-Wno-unknown-warning-option \
      2>&1 | { grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$' || true; }
  echo "clang-tidy: ${#files[@]} files pass"
}

case "${1:-all}" in
  format) format ;;
  tidy) tidy ;;
  all) format && tidy ;;
  *) echo "usage: bash scripts/lint.sh [format|tidy]" >&2; exit 2 ;;
esac
