// lookup_prune.h: `morskale --stale DAYS` and `morskale --prune DAYS`, the records whose
// stations have gone quiet, listed or removed.
//
// A record is not heard in the last DAYS days when the heard file's entry for its call says it
// was last heard before the day DAYS days before the run's day (last heard < today - DAYS): one
// last heard exactly DAYS days ago is heard in them. A record without an entry (no heard file,
// one started anew, a call new to it) counts as heard today. DAYS is a whole number of days, 30
// or more (a typo must not empty a station's file); any other argument is refused with
//   morskale: --prune: DAYS must be a whole number of days, 30 or more: "29"
// and 2, before anything is read.
#pragma once

// `--stale DAYS`: reads "HLOOKUP.BB" and its heard file as list_lookup_lines does, changing
// nothing, and prints each record not heard in the last DAYS days, in the file's order, with
// the day it was last heard (and "keep" for one marked so, which --prune leaves):
//    W6ABC      .#SOCAL.CA.USA.NA  last heard 2025-12-30
// then "HLOOKUP.BB: 1,000 lines, 2 not heard in 365 days". Returns 0 when one was listed, 1
// when none was.
int list_stale_records(const char* days);

// `--prune DAYS`: under the run lock, writes "HLOOKUP.NEW" with every line of "HLOOKUP.BB" but
// the records not heard in the last DAYS days and not marked "keep", and "HEARD.NEW" with the
// entries of the lines kept, in one reading of both files. Then:
// - none to remove: nothing changes; "HLOOKUP.BB: 1,000 lines, none unheard in 365 days: nothing
//   to prune", 0;
// - every record to remove: refused, nothing changes (an empty lookup file beside a full backup
//   stops the next run); "HLOOKUP.BB not pruned: no record heard in 365 days, and it would be
//   empty; nothing was changed", 1;
// - otherwise the removed lines are appended to "PRUNED.IN" (CR LF, brought to stable storage),
//   the new lookup file is put in place (put_new_lookup_file_in_place: "HLOOKUP.OLD" is then the
//   file before), then the new heard file (put_new_heard_file_in_place, which never fails); each
//   line removed is printed as "- <line>  (last heard 2025-12-30)", then
//   "HLOOKUP.BB pruned: 3 records not heard in 365 days removed to PRUNED.IN, 997 kept;
//   HLOOKUP.OLD is the file before", 0.
// A failure is let out (the frame gives 2): "HLOOKUP.BB" is then as it was and "PRUNED.IN" put
// back as it was, unless the new lookup file had taken its place; "HLOOKUP.NEW" and "HEARD.NEW"
// are deleted. A line holding an LF, or a Ctrl-Z with more than line ends after it, fails with
// "Bad file mode" as in a run.
int prune_lookup_file(const char* days);
