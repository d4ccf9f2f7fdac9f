#!/usr/bin/env bash
# expected_files.sh [--documents] SOURCE_DIR
#
# Prints, one a line and sorted, every file that installing the tree at SOURCE_DIR puts under
# the install prefix (/usr in the Debian package): the programs, the man pages, the sysop's
# documents, the copyright and changelog, and the examples. The documents are the README and
# the guides at the top of docs/ but the developers' one; each over 4 KiB is installed gzipped
# (NAME.gz), as Debian's dh_compress would, a smaller one as it is. With --documents, it prints
# only a line "INSTALLED-NAME SOURCE-FILE" for each document.
set -euo pipefail
documents_only=0
if [ "${1:-}" = --documents ]; then documents_only=1; shift; fi
[ $# -eq 1 ] || { echo "usage: $0 [--documents] SOURCE_DIR" >&2; exit 2; }
source_dir=$1
docdir=share/doc/station-lookup

documents() {
  local document name
  for document in "$source_dir/README.md" "$source_dir"/docs/*.md; do
    [ -e "$document" ] && [ "$(basename "$document")" != development.md ] || continue
    name=$docdir/$(basename "$document")
    [ "$(stat -c %s "$document")" -le 4096 ] || name=$name.gz
    echo "$name $document"
  done
}
if [ $documents_only = 1 ]; then
  documents | LC_ALL=C sort
  exit 0
fi

examples=$docdir/examples
{
  printf '%s\n' bin/talviren bin/morskale share/man/man1/talviren.1.gz \
    share/man/man1/morskale.1.gz "$docdir/copyright" "$docdir/changelog.gz" \
    "$examples/MORSKALE.INI" "$examples/cron.d/station-lookup" \
    "$examples/systemd/talviren.service" "$examples/systemd/talviren.timer" \
    "$examples/systemd/morskale.service" "$examples/systemd/morskale.timer"
  documents | cut -d' ' -f1
} | LC_ALL=C sort
