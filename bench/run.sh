#!/usr/bin/env bash
# Measures talviren and morskale from outside against floor programs that make only the system
# calls the job needs. Prints, per case, the median wall time of the program and of its floor,
# their ratio and the program's peak resident memory, each against its target.
#
#   bash bench/run.sh [--quick] [--reps N] [--keep] [--syscalls]
#                     [--build-dir DIR] [--talviren PATH --morskale PATH]
#
#   --quick       3 repetitions instead of 5
#   --reps N      N timed repetitions per program (after one untimed warm-up run)
#   --keep        keep the scratch directory (its path is printed)
#   --syscalls    also count the system calls of one run of each program and floor (strace -c)
#   --build-dir   where the Release build of the programs goes
#                 (default: $TMPDIR/station-bench-build, outside the source tree)
#   --talviren, --morskale   measure these binaries instead of building them
#
# Stations are generated under $TMPDIR (default /tmp), never in the source tree. Everything
# that a run changes is set up again before every run, outside the timed part, and the page
# cache is written out (sync) before each timed run. This is a measurement, not a test: it
# never fails on a missed target.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
tmp=${TMPDIR:-/tmp}

reps=5
keep=0
syscalls=0
build_dir="$tmp/station-bench-build"
talviren=""
morskale=""

while (($#)); do
  case "$1" in
    --quick) reps=3 ;;
    --reps) reps=$2; shift ;;
    --keep) keep=1 ;;
    --syscalls) syscalls=1 ;;
    --build-dir) build_dir=$2; shift ;;
    --talviren) talviren=$2; shift ;;
    --morskale) morskale=$2; shift ;;
    -h | --help) sed -n '2,20p' "$0"; exit 0 ;;
    *) echo "run.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

case "$build_dir/" in
  "$root"/*) echo "run.sh: the build directory must lie outside the source tree" >&2; exit 2 ;;
esac

scratch=$(mktemp -d "$tmp/station-bench.XXXXXX")
case "$scratch/" in
  "$root"/*) echo "run.sh: the scratch directory must lie outside the source tree" >&2; exit 2 ;;
esac
cleanup() {
  if ((keep)); then
    echo "scratch directory kept: $scratch"
  else
    rm -rf "$scratch"
  fi
}
trap cleanup EXIT

log() { printf '%s\n' "$*" >&2; }

# --- build -----------------------------------------------------------------------------------

if [[ -z "$talviren" || -z "$morskale" ]]; then
  log "building talviren and morskale (Release) in $build_dir"
  cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSTATION_TESTS=OFF \
    >"$scratch/configure.log" 2>&1 || { cat "$scratch/configure.log" >&2; exit 1; }
  cmake --build "$build_dir" --target talviren morskale >"$scratch/build.log" 2>&1 ||
    { cat "$scratch/build.log" >&2; exit 1; }
  talviren=${talviren:-$build_dir/harvester/talviren}
  morskale=${morskale:-$build_dir/updater/morskale}
fi
talviren=$(realpath "$talviren")
morskale=$(realpath "$morskale")

bin="$scratch/bin"
mkdir -p "$bin"
log "building the floor programs and the runner"
cxx=${CXX:-c++}
flags=(-O2 -std=c++20 -Wall -Wextra)
"$cxx" "${flags[@]}" -o "$bin/floor_scan" "$here/floor_scan.cpp"
"$cxx" "${flags[@]}" -o "$bin/floor_copy" "$here/floor_copy.cpp"
# The runner's own size counts in its child's peak memory (see measure.cpp): build it static
# when the C library allows it.
"$cxx" "${flags[@]}" -static -o "$bin/measure" "$here/measure.cpp" 2>/dev/null ||
  "$cxx" "${flags[@]}" -o "$bin/measure" "$here/measure.cpp"

# --- stations --------------------------------------------------------------------------------

st="$scratch/st"     # message directories the programs work in
seed="$scratch/seed" # pristine lookup and harvest files
homes="$scratch/home"
mkdir -p "$st" "$seed" "$homes"
gen=(python3 "$here/gen_station.py")

log "generating stations in $scratch"
"${gen[@]}" worst "$st/worst" --files 20000
"${gen[@]}" messages "$st/m50k" --count 50000 --stations 400
"${gen[@]}" messages "$st/m50k-lower" --count 50000 --stations 400 --lower
"${gen[@]}" messages "$st/m5k" --count 5000 --stations 400
# Messages 1, 21, 41, ... 65521: a gap of 19 numbers after every message, alone and beside
# 100,000 other files.
"${gen[@]}" messages "$st/mgap" --count 3277 --step 20 --stations 400
"${gen[@]}" messages "$st/mgap-100k" --count 3277 --step 20 --stations 400 --others 100000
for n in 10k:10000 100k:100000; do
  "${gen[@]}" names "$st/c${n%%:*}" --files "${n#*:}" --crafted
  "${gen[@]}" names "$st/p${n%%:*}" --files "${n#*:}"
done
"${gen[@]}" lookup "$seed/l1m" --records 1000000 --harvest 500
"${gen[@]}" lookup "$seed/l100k" --records 100000 --harvest 500
# The same records again with a heard file, as a station keeps them after its first run: an
# entry of each call, in the file's order.
for n in 1m 100k; do
  mkdir -p "$seed/lh$n"
  cp "$seed/l$n/HLOOKUP.BB" "$seed/l$n/LOOKUP.IN" "$seed/lh$n/"
  python3 - "$seed/lh$n" <<'PY'
import sys
d = sys.argv[1]
with open(d + "/HLOOKUP.BB", "rb") as f, open(d + "/HEARD.DAT", "wb") as out:
    for line in f.read().split(b"\r\n"):
        call = line[:7] if len(line) > 6 and line[6:7] not in (b" ", b".") else line[:6]
        if call.strip():
            out.write(call.ljust(7) + b" 2025-01-01 2026-06-30\r\n")
PY
done
mkdir -p "$st/l1m" "$st/l100k" "$st/lh1m" "$st/lh100k"

for s in worst m50k m50k-lower m5k mgap mgap-100k c10k p10k c100k p100k l1m l100k lh1m lh100k; do
  mkdir -p "$homes/$s"
  printf 'MSGDIR=%s\r\nHOMEDIR=%s\r\n' "$st/$s" "$homes/$s" >"$homes/$s/MORSKALE.INI"
done

# Puts a station back as it was before any run.
reset_station() {
  local s=$1 d="$st/$1"
  case "$s" in
    worst) rm -f "$d/LOOKUP.IN" "$d/MSGNO.FIL" ;;
    m* | c* | p*) rm -f "$d/LOOKUP.IN"; printf ' 1 \r\n' >"$d/MSGNO.FIL" ;;
    l*)
      rm -f "$d"/*
      cp "$seed/$s/HLOOKUP.BB" "$seed/$s/LOOKUP.IN" "$d/"
      [[ -e "$seed/$s/HEARD.DAT" ]] && cp "$seed/$s/HEARD.DAT" "$d/"
      ;;
  esac
  sync
}

# --- running ---------------------------------------------------------------------------------

# run_once STATION KIND: one measured run; leaves the runner's line in $line. KIND is program,
# floor or cp; for a station of crafted names (c...), plain is talviren in its twin of plain
# names (p...). After a program run, outcome[STATION] tells what it left in its station. Output
# that a run prints is shown once per station and kind.
declare -A shown_output=() shown_status=() outcome=()
line=""
run_once() {
  local s=$1 kind=$2 out="$scratch/out.txt"
  local m=("$bin/measure" -o "$out")
  reset_station "$s"
  [[ $kind == plain ]] && reset_station "p${s#c}"
  case "$s:$kind" in
    worst:program | m*:program | c*:program) line=$("${m[@]}" -C "$homes/$s" -- "$talviren") ;;
    c*:plain) line=$("${m[@]}" -C "$homes/p${s#c}" -- "$talviren") ;;
    l*:program) line=$("${m[@]}" -C "$homes/$s" -- "$morskale") ;;
    worst:floor) line=$("${m[@]}" -- "$bin/floor_scan" "$st/$s" probe) ;;
    m5k:floor) line=$("${m[@]}" -- "$bin/floor_scan" "$st/$s" scan 1 5000 251) ;;
    m50k:floor) line=$("${m[@]}" -- "$bin/floor_scan" "$st/$s" scan 1 50000 251) ;;
    m50k-lower:floor) line=$("${m[@]}" -- "$bin/floor_scan" "$st/$s" scan 1 50000 251 lower) ;;
    mgap*:floor) line=$("${m[@]}" -- "$bin/floor_scan" "$st/$s" scan 1 65521 251) ;;
    m50k:listed) line=$("${m[@]}" -- "$bin/floor_scan" "$st/$s" scan 1 50000 251 listed) ;;
    m50k-lower:listed)
      line=$("${m[@]}" -- "$bin/floor_scan" "$st/$s" scan 1 50000 251 lower listed) ;;
    lh*:floor)  # the durable copy of both files
      line=$("${m[@]}" -- "$bin/floor_copy" "$st/$s" HLOOKUP.BB HLOOKUP.NEW HEARD.DAT HEARD.NEW) ;;
    l*:floor) line=$("${m[@]}" -- "$bin/floor_copy" "$st/$s" HLOOKUP.BB HLOOKUP.NEW) ;;
    l*:find) line=$("${m[@]}" -C "$homes/$s" -- "$morskale" --find "?6ABC") ;;
    l*:grep) line=$("${m[@]}" -C "$st/$s" -- "$(command -v grep)" -i "^.6ABC" HLOOKUP.BB) ;;
    l*:cp) line=$("${m[@]}" -C "$st/$s" -- /bin/cp HLOOKUP.BB HLOOKUP.CPY) ;;
    l*:check) line=$("${m[@]}" -C "$homes/$s" -- "$morskale" --check) ;;
    l*:wc) line=$("${m[@]}" -C "$st/$s" -- "$(command -v wc)" -l HLOOKUP.BB) ;;
  esac
  if [[ $kind == program ]]; then
    case "$s" in
      l*) outcome[$s]=$(morskale_outcome "$s") ;;
      *) outcome[$s]=$(talviren_outcome "$s") ;;
    esac
  fi
  if [[ $kind == check ]]; then  # its summary is its result, not a note
    outcome[$s:check]="$(tail -n 1 "$out"), exit status $(field "$line" status)"
  fi
  if [[ $kind == find ]]; then
    outcome[$s:find]="$(tail -n 1 "$out"), exit status $(field "$line" status)"
  fi
  [[ $kind == check || $kind == wc || $kind == find || $kind == grep ]] && : >"$out"
  local code
  code=$(field "$line" status)
  if [[ $code != 0 && -z "${shown_status[$s:$kind]:-}" ]]; then
    shown_status[$s:$kind]=1
    log "note: $kind in station $s ended with exit status $code"
  fi
  if [[ -s "$out" && -z "${shown_output[$s:$kind]:-}" ]]; then
    shown_output[$s:$kind]=1
    log "note: $kind in station $s printed:"
    head -c 2000 "$out" | tr -d '\r' | sed 's/^/  | /' >&2
  fi
}

field() { sed -n "s/.*$2=\([^ ]*\).*/\1/p" <<<"$1"; }

median() { sort -g | awk '{v[NR] = $1} END {if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# measure_case STATION KINDS...: a warm-up run of each kind, then reps rounds that run the
# kinds in turn. Sets wall[KIND], user[KIND], sys[KIND] and rss[KIND] to the medians (seconds,
# KiB).
declare -A wall=() user=() sys=() rss=()
measure_case() {
  local s=$1 kind r
  shift
  local -A walls=() users=() syses=() rsses=()
  for kind in "$@"; do run_once "$s" "$kind"; done
  for ((r = 0; r < reps; r++)); do
    for kind in "$@"; do
      run_once "$s" "$kind"
      walls[$kind]+="$(field "$line" wall) "
      users[$kind]+="$(field "$line" user) "
      syses[$kind]+="$(field "$line" sys) "
      rsses[$kind]+="$(field "$line" maxrss_kib) "
    done
  done
  for kind in "$@"; do
    wall[$kind]=$(tr ' ' '\n' <<<"${walls[$kind]}" | sed '/^$/d' | median)
    user[$kind]=$(tr ' ' '\n' <<<"${users[$kind]}" | sed '/^$/d' | median)
    sys[$kind]=$(tr ' ' '\n' <<<"${syses[$kind]}" | sed '/^$/d' | median)
    rss[$kind]=$(tr ' ' '\n' <<<"${rsses[$kind]}" | sed '/^$/d' | median)
  done
}

# What the last program run left in its station, for the check column.
talviren_outcome() {
  local d="$st/$1" lines number
  lines=$( (cat "$d/LOOKUP.IN" 2>/dev/null || true) | wc -l)
  number=$(tr -d '\r\n ' <"$d/MSGNO.FIL" 2>/dev/null || echo missing)
  echo "LOOKUP.IN $lines lines, MSGNO.FIL $number"
}
morskale_outcome() {
  local d="$st/$1" lines logged rest=""
  lines=$( (cat "$d/HLOOKUP.BB" 2>/dev/null || true) | wc -l)
  logged=$( (cat "$d/NEWADR.IN" 2>/dev/null || true) | wc -l)
  [[ -e "$d/HLOOKUP.OLD" ]] || rest+=", no HLOOKUP.OLD"
  [[ -e "$d/LOOKUP.IN" ]] && rest+=", LOOKUP.IN left"
  [[ -e "$d/HLOOKUP.NEW" ]] && rest+=", HLOOKUP.NEW left"
  echo "HLOOKUP.BB $lines lines, NEWADR.IN $logged records$rest"
}

mib() { awk -v k="$1" 'BEGIN {printf "%.2f", k / 1024}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
verdict() { awk -v v="$1" -v op="$2" -v t="$3" \
  'BEGIN {ok = op == "<=" ? v <= t : v < t; print ok ? "PASS" : "MISS"}'; }

results=()
outcomes=()
# shellcheck disable=SC2059 # the row format is the first argument
add_row() { results+=("$(printf "$@")"); }
row_format='%-32s %9s %9s %6s %-4s %7s %7s %9s %-4s'
add_row "$row_format" "case" "program" "floor" "ratio" "" "user" "sys" "peak RSS" ""
secs() { printf '%.3f s' "$1"; }

# run_talviren_case LABEL STATION OP LIMIT: the ratio's target is "ratio OP LIMIT"; OP "-"
# marks a case without a time target.
run_talviren_case() {
  local label=$1 s=$2 op=$3 limit=$4 r v kinds=(program floor)
  log "measuring: $label"
  [[ $s == m50k* ]] && kinds+=(listed)
  measure_case "$s" "${kinds[@]}"
  r=$(ratio "${wall[program]}" "${wall[floor]}")
  v="-"
  [[ $op != - ]] && v=$(verdict "$r" "$op" "$limit")
  add_row "$row_format" "$label" "$(secs "${wall[program]}")" "$(secs "${wall[floor]}")" "$r" \
    "$v" "$(printf '%.3f' "${user[program]}")" \
    "$(printf '%.3f' "${sys[program]}")" "$(mib "${rss[program]}") MiB" \
    "$(verdict "$(mib "${rss[program]}")" '<' 8)"
  if [[ $s == m50k* ]]; then
    add_row "$row_format" "  the same against scan + listing" "" "$(secs "${wall[listed]}")" \
      "$(ratio "${wall[program]}" "${wall[listed]}")" "" "" "" "" ""
  fi
  outcomes+=("$(printf '%-32s %s' "$label" "${outcome[$s]}")")
}

run_talviren_case "talviren 1: 20,000 files, no msg" worst '<' 1
run_talviren_case "talviren 2: 50,000 messages" m50k '<=' 1.5
rss_50k=${rss[program]}
run_talviren_case "talviren 3: 50,000, lower-case" m50k-lower '<=' 1.5
run_talviren_case "talviren: 5,000 messages" m5k - -
rss_5k=${rss[program]}
run_talviren_case "talviren: 1, 21, ... 65521" mgap - -
run_talviren_case "  the same, 100,000 other files" mgap-100k - -

# Names that differ only in bit 0x20 of a character that is no letter, beside 50 messages,
# against as many plain names of the same length: the target is at most 2 times the plain
# names' time, whatever the directory's size.
declare -A crafted_wall=() plain_wall=()
run_names_case() {
  local label=$1 s=$2 r
  log "measuring: $label"
  measure_case "$s" program plain
  crafted_wall[$s]=${wall[program]}
  plain_wall[$s]=${wall[plain]}
  r=$(ratio "${wall[program]}" "${wall[plain]}")
  add_row "$row_format" "$label" "$(secs "${wall[program]}")" "$(secs "${wall[plain]}")" "$r" \
    "$(verdict "$r" '<=' 2)" "$(printf '%.3f' "${user[program]}")" \
    "$(printf '%.3f' "${sys[program]}")" "$(mib "${rss[program]}") MiB" ""
  outcomes+=("$(printf '%-32s %s' "$label" "${outcome[$s]}")")
}

run_names_case "talviren: 10,000 crafted names" c10k
run_names_case "talviren: 100,000 crafted names" c100k
add_row "$row_format" "  growth, 10,000 to 100,000" \
  "$(ratio "${crafted_wall[c100k]}" "${crafted_wall[c10k]}") x" \
  "$(ratio "${plain_wall[c100k]}" "${plain_wall[c10k]}") x" "" "" "" "" "" ""

declare -A morskale_rss=()
# run_morskale_case LABEL STATION LIMIT: the ratio's target is "ratio <= LIMIT"; LIMIT "-" for
# none.
run_morskale_case() {
  local label=$1 s=$2 limit=$3 r rc
  log "measuring: $label"
  measure_case "$s" program floor cp
  morskale_rss[$s]=${rss[program]}
  r=$(ratio "${wall[program]}" "${wall[floor]}")
  rc=$(ratio "${wall[program]}" "${wall[cp]}")
  add_row "$row_format" "$label" "$(secs "${wall[program]}")" "$(secs "${wall[floor]}")" "$r" \
    "$([[ $limit == - ]] && echo - || verdict "$r" '<=' "$limit")" \
    "$(printf '%.3f' "${user[program]}")" \
    "$(printf '%.3f' "${sys[program]}")" "$(mib "${rss[program]}") MiB" \
    "$(verdict "$(mib "${rss[program]}")" '<' 8)"
  add_row "$row_format" "  the same against plain cp" "" "$(secs "${wall[cp]}")" "$rc" "" "" "" "" ""
  outcomes+=("$(printf '%-32s %s' "$label" "${outcome[$s]}")")
}

run_morskale_case "morskale 1: 500 into 1,000,000" lh1m 2
run_morskale_case "morskale 2: 500 into 100,000" lh100k 2
run_morskale_case "morskale 3: first run, 1,000,000" l1m -

# morskale --find reads the lookup file and its heard file once; its floor is grep over the
# lookup file alone, for the same calls. Target: a few times grep.
run_find_case() {
  local label=$1 s=$2 r
  log "measuring: $label"
  measure_case "$s" find grep
  r=$(ratio "${wall[find]}" "${wall[grep]}")
  add_row "$row_format" "$label" "$(secs "${wall[find]}")" "$(secs "${wall[grep]}")" "$r" \
    "$(verdict "$r" '<=' 4)" "$(printf '%.3f' "${user[find]}")" "$(printf '%.3f' "${sys[find]}")" \
    "$(mib "${rss[find]}") MiB" "$(verdict "$(mib "${rss[find]}")" '<' 8)"
  outcomes+=("$(printf '%-32s %s' "$label" "${outcome[$s:find]}")")
}
run_find_case "morskale --find ?6ABC: 1,000,000" lh1m

# morskale --check reads the lookup file once and writes nothing; its floor is wc -l, which
# reads the file in blocks and counts its line ends. No time target; memory as for a run.
declare -A check_rss=()
run_check_case() {
  local label=$1 s=$2 r
  log "measuring: $label"
  measure_case "$s" check wc
  check_rss[$s]=${rss[check]}
  r=$(ratio "${wall[check]}" "${wall[wc]}")
  add_row "$row_format" "$label" "$(secs "${wall[check]}")" "$(secs "${wall[wc]}")" "$r" "-" \
    "$(printf '%.3f' "${user[check]}")" "$(printf '%.3f' "${sys[check]}")" \
    "$(mib "${rss[check]}") MiB" "$(verdict "$(mib "${rss[check]}")" '<' 8)"
  outcomes+=("$(printf '%-32s %s' "$label" "${outcome[$s:check]}")")
}

run_check_case "morskale --check: 1,000,000" l1m
run_check_case "morskale --check: 100,000" l100k

# The run lock under contention: eight loops run `morskale --dry-run` in station l100k one run
# after another, with no pause between, while one more dry run is measured; its floor is the
# same dry run with no other run. A fair lock keeps the measured run to about eight runs' time,
# however long the loops go on; the longest of the measured runs shows an unlucky waiter.
run_lock_case() {
  local label=$1 s=l100k r i kind
  local -a loop_pids=()
  local -A walls=()
  log "measuring: $label"
  reset_station "$s"
  for kind in alone contended; do
    if [[ $kind == contended ]]; then
      rm -f "$scratch/stop-loops"
      for ((i = 0; i < 8; i++)); do
        (cd "$homes/$s" && while [[ ! -e "$scratch/stop-loops" ]]; do
          "$morskale" --dry-run >/dev/null 2>&1 </dev/null || true
        done) &
        loop_pids+=($!)
      done
      sleep 1
    fi
    for ((r = 0; r <= reps; r++)); do  # the first run warms up
      line=$("$bin/measure" -o "$scratch/out.txt" -C "$homes/$s" -- "$morskale" --dry-run)
      ((r > 0)) && walls[$kind]+="$(field "$line" wall) "
    done
  done
  touch "$scratch/stop-loops"
  wait "${loop_pids[@]}"
  for kind in alone contended; do
    wall[$kind]=$(tr ' ' '\n' <<<"${walls[$kind]}" | sed '/^$/d' | median)
  done
  local longest
  longest=$(tr ' ' '\n' <<<"${walls[contended]}" | sed '/^$/d' | sort -g | tail -n 1)
  r=$(ratio "${wall[contended]}" "${wall[alone]}")
  add_row "$row_format" "$label" "$(secs "${wall[contended]}")" "$(secs "${wall[alone]}")" "$r" \
    "-" "" "" "" ""
  add_row "$row_format" "  the longest of them" "$(secs "$longest")" "" \
    "$(ratio "$longest" "${wall[alone]}")" "" "" "" "" ""
}

run_lock_case "run lock: dry run among 8 looping"

# --- report ----------------------------------------------------------------------------------

growth=$((rss_50k - rss_5k))
spread=$((morskale_rss[lh1m] - morskale_rss[lh100k]))
spread=${spread#-}
check_spread=$((check_rss[l1m] - check_rss[l100k]))
check_spread=${check_spread#-}

echo
revision=$(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)
if [[ -n "$(GIT_OPTIONAL_LOCKS=0 git -C "$root" status --porcelain 2>/dev/null)" ]]; then
  revision+=" with uncommitted changes"
fi
echo "source $revision; talviren $("$talviren" --version 2>/dev/null | awk '{print $NF}'), morskale" \
  "$("$morskale" --version 2>/dev/null | awk '{print $NF}'); $(nproc) CPUs; $(date -u '+%Y-%m-%d %H:%M UTC');" \
  "load $(cut -d" " -f1-3 /proc/loadavg); median of $reps runs; ratio = program / floor"
printf '%s\n' "${results[@]}"
echo
echo "left by the last program run:"
printf '  %s\n' "${outcomes[@]}"
echo
printf '%-34s %s\n' "talviren memory growth" \
  "5,000: $(mib "$rss_5k") MiB, 50,000: $(mib "$rss_50k") MiB, difference $(mib "$growth") MiB (no target)"
printf '%-34s %s\n' "morskale memory, 100k vs 1M" \
  "100,000: $(mib "${morskale_rss[lh100k]}") MiB, 1,000,000: $(mib "${morskale_rss[lh1m]}") MiB, difference $(mib "$spread") MiB $(verdict "$(mib "$spread")" '<=' 1) (target <= 1 MiB)"
printf '%-34s %s\n' "--check memory, 100k vs 1M" \
  "100,000: $(mib "${check_rss[l100k]}") MiB, 1,000,000: $(mib "${check_rss[l1m]}") MiB, difference $(mib "$check_spread") MiB $(verdict "$(mib "$check_spread")" '<=' 1) (target <= 1 MiB)"
echo "targets: talviren ratio <= 1.5 (no message: < 1; crafted names: <= 2 x plain names)," \
  "morskale ratio <= 2 (1,000,000 and 100,000 records with their HEARD.DAT, the floor copying both files; a first run, writing HEARD.DAT anew: none, floor HLOOKUP.BB alone) (--check: none, floor wc -l; --find: <= 4, floor grep; run lock: none, floor the same run alone);" \
  "peak RSS < 8 MiB"

# --- system calls ----------------------------------------------------------------------------

count_calls() {
  local s=$1 kind=$2 cwd=$3 summary="$scratch/strace-$1-$2.txt"
  shift 3
  reset_station "$s"
  (cd "$cwd" && strace -f -c -o "$summary" "$@" </dev/null >/dev/null 2>&1) || true
  echo "--- $s, $kind: $*"
  awk 'NR <= 2 || /^-/ {next} {print}' "$summary" | sed 's/^/  /' | head -n 14
}

if ((syscalls)); then
  if ! command -v strace >/dev/null; then
    echo "strace is not installed: no system-call counts"
    exit 0
  fi
  echo
  echo "system calls of one run (strace -c -f)"
  count_calls worst program "$homes/worst" "$talviren"
  count_calls worst floor "$st/worst" "$bin/floor_scan" "$st/worst" probe
  count_calls m50k program "$homes/m50k" "$talviren"
  count_calls m50k floor "$st/m50k" "$bin/floor_scan" "$st/m50k" scan 1 50000 251
  count_calls m50k-lower program "$homes/m50k-lower" "$talviren"
  count_calls lh1m program "$homes/lh1m" "$morskale"
  count_calls lh1m floor "$st/lh1m" "$bin/floor_copy" "$st/lh1m" HLOOKUP.BB HLOOKUP.NEW \
    HEARD.DAT HEARD.NEW
  count_calls l1m check "$homes/l1m" "$morskale" --check
fi
