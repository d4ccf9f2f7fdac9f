// lookup_merge.h: merges the ordered intake table into the lookup file.
#pragma once

#include <string>
#include <vector>

#include "harvest_intake.h"
#include "heard_renewal.h"
#include "run_files.h"

// What one merge did with the records of the table: each is counted once, as added, changed or
// equal.
struct merge_counts {
  long added = 0;    // written before a line, or at the tail
  long changed = 0;  // written in place of the line holding its call with another address
  long equal = 0;    // found equal to a line, so not written on its own
  // Set by the caller to have `logged` filled (a dry run); a run lists nothing.
  bool listing = false;
  // Set once the merge has opened the new lookup file, which a failed run then deletes.
  bool new_lookup_made = false;
  // The records appended to the log, in that order, and for a changed one the line it replaced;
  // among them, where the merge met them, the lines of the lookup file left out because they
  // repeat the call of an earlier line that a record took or kept.
  struct logged_record {
    int slot;        // in the table; 0 for a line left out
    bool changed;    // in place of a line
    Text replaced;   // that line; the line left out
    long kept_line;  // for a line left out, the number of the line whose call it repeats
  };
  std::vector<logged_record> logged;
  // Of the lookup-file lines left out, the first kDroppedLinesListed are in `logged`, and those
  // left out after them only counted, so that a dry run over any lookup file takes the room of a
  // run. A run counts neither.
  long repeats_listed = 0;
  long repeats_unlisted = 0;
  // "" for a lookup file that --check finds nothing wrong with; otherwise the line for standard
  // error that names the first problem --check reports, such as
  //   morskale: HLOOKUP.BB:7: out of order: its ordering key "0BBB" orders before "1CCC" of
  //   line 6 (the run went through; morskale --sort puts it right)
  // (on one line, ending in LF).
  std::string lookup_warning;
};

// Reads "HLOOKUP.BB" and writes the new lookup file (a run's "HLOOKUP.NEW",
// `files.new_lookup`). A file that --check finds nothing wrong with is read once
// (merge_in_one_reading); any other is read twice, from the top where the one reading gave up,
// with what it wrote dropped. The first of the two readings notes, for the call of each record of
// `table`, the first line holding it, and whether --check would find a problem
// (`counts.lookup_warning`); it holds nothing of the other lines. The second copies the lines in
// their order. Either way:
//   - a record whose call stands on a line takes that line's place, wherever it stands; one
//     equal to the line changes nothing (the line is written as call field, six blanks, address
//     text); the later lines of that call are left out;
//   - a record whose call stands on no line goes before the first line that the order
//     (orders_before) puts after it, as the lines come; records left at the end go to the tail.
// The table holds each call once, as the intake leaves it.
// Every record written is also appended to the log (a run's "NEWADR.IN", `files.log`, created
// when missing), in the order written, once the new lookup file is written. Counts into
// `counts`, which the caller starts fresh. A lookup-file line holding an LF, or a Ctrl-Z with
// more than line ends after it, fails with "Bad file mode" in the first of the two readings,
// before anything is kept. A dry run first looks at the station's log, lookup file
// and new lookup file as a run would open them (look_as_a_run_opens), then opens its own. The
// files stay open for finish_merge; a failure closes them without writing out.
// With `heard`, the new heard file is written beside the new lookup file, an entry for each line
// of it that holds a call (begin_heard_renewal, renew_entry_of_line), for the run to finish once
// the lookup file is in place; a dry run passes none.
void merge_lookup_file(const intake_table& table, const run_files& files, merge_counts& counts,
                       heard_renewal* heard);

// Ends the merge: brings the new lookup file and the log to stable storage and closes the three
// files (each closed, then the first failure raised); the rotation can begin (its sync of the
// directory brings a new log's name to the disk). A dry run's scratch files are written out and
// closed, unsynced. A failed sync closes the three without writing out.
void finish_merge(const run_files& files);
