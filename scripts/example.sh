#!/usr/bin/env bash
# Builds both programs and runs them on a copy of the example station in examples/station:
# talviren harvests the route lines of its messages, morskale merges them into its lookup file.
# Prints what changed: the new-address log and a diff of the lookup file. Fails when a program
# fails or the station afterwards differs from the expected files (tests/e2e/expected/example).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target talviren morskale >/dev/null
bin=$PWD/build/default
expected=$PWD/tests/e2e/expected/example

work=$(mktemp -d "${TMPDIR:-/tmp}/station-example-XXXXXX")
trap 'rm -rf "$work"' EXIT
cp -R examples/station/. "$work/"
printf 'MSGDIR=%s\r\nHOMEDIR=%s\r\n' "$work/msgs" "$work" >"$work/MORSKALE.INI"
cp "$work/msgs/HLOOKUP.BB" "$work/lookup-before"

cd "$work"
echo "== talviren (harvest the route lines)"
status=0
"$bin/harvester/talviren" || status=$?
echo "exit status $status"
[ "$status" -eq 0 ] || { echo "example: talviren failed" >&2; exit 1; }
echo "MSGNO.FIL now holds: $(tr -d '\r' <msgs/MSGNO.FIL)"
echo "LOOKUP.IN holds $(wc -l <msgs/LOOKUP.IN) route lines:"
tr -d '\r' <msgs/LOOKUP.IN | sed 's/^/  /'
echo
echo "== morskale (merge them into HLOOKUP.BB)"
cp msgs/LOOKUP.IN harvest
"$bin/updater/morskale" 2>/dev/null || status=$?
echo "exit status $status"
[ "$status" -eq 0 ] || { echo "example: morskale failed" >&2; exit 1; }
echo "NEWADR.IN (records added or changed):"
tr -d '\r' <msgs/NEWADR.IN | sed 's/^/  /'
echo
echo "== changes to HLOOKUP.BB"
diff <(tr -d '\r' <lookup-before) <(tr -d '\r' <msgs/HLOOKUP.BB) || true
echo
echo "files in the message directory afterwards: $(cd msgs && ls | grep -v '^BB' | tr '\n' ' ')"

# The station must be what the end-to-end tests expect of it.
differ=0
same() {
  cmp -s "$1" "$2" || { echo "example: $3 differs from $2" >&2; differ=1; }
}
same harvest "$expected/LOOKUP.IN" "the harvest"
for name in HLOOKUP.BB NEWADR.IN MSGNO.FIL; do same "msgs/$name" "$expected/$name" "$name"; done
same msgs/HLOOKUP.OLD lookup-before "HLOOKUP.OLD"
[ ! -e msgs/LOOKUP.IN ] || { echo "example: LOOKUP.IN is still there" >&2; differ=1; }
[ "$differ" -eq 0 ] || exit 1
echo "the station is as expected"
