#!/usr/bin/env bash
# Builds both programs and runs them on a copy of the example station in examples/station:
# talviren harvests the route lines of its messages, morskale merges them into its lookup file.
# Prints what changed: the new-address log and a diff of the lookup file.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target talviren morskale >/dev/null
bin=$PWD/build/default

work=$(mktemp -d "${TMPDIR:-/tmp}/station-example-XXXXXX")
trap 'rm -rf "$work"' EXIT
cp -R examples/station/. "$work/"
printf 'MSGDIR=%s\r\nHOMEDIR=%s\r\n' "$work/msgs" "$work" >"$work/MORSKALE.INI"
cp "$work/msgs/HLOOKUP.BB" "$work/lookup-before"

cd "$work"
echo "== talviren (harvest the route lines)"
"$bin/harvester/talviren" && echo "exit status 0"
echo "MSGNO.FIL now holds: $(tr -d '\r' <msgs/MSGNO.FIL)"
echo "LOOKUP.IN holds $(wc -l <msgs/LOOKUP.IN) route lines:"
tr -d '\r' <msgs/LOOKUP.IN | sed 's/^/  /'
echo
echo "== morskale (merge them into HLOOKUP.BB)"
"$bin/updater/morskale" 2>/dev/null && echo "exit status 0"
echo "NEWADR.IN (records added or changed):"
tr -d '\r' <msgs/NEWADR.IN | sed 's/^/  /'
echo
echo "== changes to HLOOKUP.BB"
diff <(tr -d '\r' <lookup-before) <(tr -d '\r' <msgs/HLOOKUP.BB) || true
echo
echo "files in the message directory afterwards: $(cd msgs && ls | grep -v '^BB' | tr '\n' ' ')"
