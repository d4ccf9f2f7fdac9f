// lookup_merge.h: merges the ordered intake table into the lookup file.
#pragma once

#include <vector>

#include "harvest_intake.h"
#include "run_files.h"

// What one merge did with the records of the table: each is counted once, as added, changed,
// equal or a repeat.
struct merge_counts {
  long added = 0;    // written before a line, or at the tail
  long changed = 0;  // written in place of the line holding its call with another address
  long equal = 0;    // found equal to a line, so not written on its own
  long repeats = 0;  // left out: its call was taken already
  // Set by the caller to have `logged` filled (a dry run); a run lists nothing.
  bool listing = false;
  // The records appended to the log, in that order, and for a changed one the line it replaced.
  struct logged_record {
    int slot;       // in the table
    bool changed;   // in place of a line
    Text replaced;  // that line
  };
  std::vector<logged_record> logged;
};

// Reads "HLOOKUP.BB" once, line by line, and writes the new lookup file (a run's "HLOOKUP.NEW",
// `files.new_lookup`): its lines in order, each record of `table` inserted before the first line
// whose ordering key it precedes, or in place of the line holding the same call with another
// address. A record equal to a line changes nothing (the line is written as call field, six
// blanks, address text). A record whose call the run has taken already (written, or matched by
// an equal line) is left out; records left when the lookup file ends go to its tail. Every
// record written is also appended to the log (a run's "NEWADR.IN", `files.log`, created when
// missing). Counts into `counts`, which the caller starts fresh. A lookup-file line holding an
// LF fails with "Bad file mode". A dry run first opens the station's log, lookup file and new
// lookup file as a run would (see open_station_file), then its own. The files stay open for
// finish_merge; a failure leaves them to the frame.
void merge_lookup_file(const intake_table& table, const run_files& files, merge_counts& counts);

// Ends the merge: brings the new lookup file and the log to stable storage and closes the three
// files; the rotation can begin (its sync of the directory brings a new log's name to the disk). A
// dry run's scratch files are closed without a byte more written out.
void finish_merge(const run_files& files);
