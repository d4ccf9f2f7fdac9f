#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for SECONDS (default 20) on a scratch copy
# of its seed corpus in fuzz/corpus/<name>.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz >/dev/null
scratch=$(mktemp -d "${TMPDIR:-/tmp}/station-fuzz-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
shopt -s nullglob
targets=(build/fuzz/fuzz/fuzz_*)
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets built" >&2; exit 1; }
for target in "${targets[@]}"; do
  name=$(basename "$target")
  corpus="$scratch/$name"
  mkdir -p "$corpus"
  [ -d "fuzz/corpus/${name#fuzz_}" ] && cp -R "fuzz/corpus/${name#fuzz_}/." "$corpus/"
  echo "-- $name for ${seconds}s"
  (cd "$scratch" && "$OLDPWD/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
     -print_final_stats=0 "$corpus" 2>"$scratch/$name.log") || {
    tail -n 60 "$scratch/$name.log" >&2
    exit 1
  }
  grep -E "^(#[0-9]+ +DONE|Done)" "$scratch/$name.log" | tail -n 1 || true
done
