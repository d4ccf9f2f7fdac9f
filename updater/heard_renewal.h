// heard_renewal.h: the new heard file written beside the merge's second reading of the lookup
// file, one entry for each line the merge writes that holds a call, so that a run reads the
// lookup file no third time for it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "heard_file.h"

// A renewal under way. Nothing it does fails the run or holds up the lookup file: a failure (or
// running out of memory) gives it up, and finish_heard_renewal then leaves the heard file as it
// was, saying why, as renew_heard_file would; a heard file found not of the form once its entries
// are in use is started anew from the lookup file in place.
struct heard_renewal {
  bool writing = false;
  bool usable = false;  // the heard file was usable when the renewal began
  heard_day today = 0;
  std::optional<Failure> failure;          // what gave the renewal up, when one did
  std::optional<heard_file_look> foreign;  // the heard file, when it turned out not usable
  std::unique_ptr<heard_entries> entries;
  // The calls of lines not heard now whose entries are still to write, kHeardCallLength bytes
  // apiece: `pending_bytes` of `pending`.
  std::vector<char> pending;
  size_t pending_bytes = 0;
  std::string call;     // the call of the line at hand, its storage reused
  std::string written;  // the line of its entry, its storage reused
};

// Opens "HEARD.DAT" to be read in step, checked as it goes (heard_entries), and "HEARD.NEW" to be
// written. Raises nothing.
void begin_heard_renewal(heard_renewal& r);

// Writes the entry of `line`, the next line of the new lookup file, when it holds a call:
// renewed_entry of its entry in "HEARD.DAT" for the day `heard_now` a record of the call was
// heard in this run, none when none was. Raises nothing.
void renew_entry_of_line(heard_renewal& r, std::string_view line,
                         std::optional<heard_day> heard_now);

// renew_entry_of_line for a record whose call no line of the lookup file held: its entry is
// first and last heard on `heard_now`. The heard file, in step, holds none for it, and is not
// searched ahead for one (which, out of step, would drop the entries of the calls after it).
// Raises nothing.
void renew_entry_of_new_call(heard_renewal& r, std::string_view record, heard_day heard_now);

// Once the new lookup file is in place: reads the rest of "HEARD.DAT", brings "HEARD.NEW" to
// stable storage and puts it in the place of "HEARD.DAT" (put_new_heard_file_in_place), saying
// first when the heard file is started anew (say_heard_file_started_anew). A renewal given up
// by a failure leaves "HEARD.DAT" as it was (leave_heard_file); one whose heard file turned out
// not usable starts it anew from the lookup file in place (start_heard_file_anew, with `news`,
// the run's calls). Raises nothing.
void finish_heard_renewal(heard_renewal& r, const heard_news& news);

// Starts the renewal again from the top, for a merge that writes the new lookup file again from
// its first line: what was written is dropped, and "HEARD.DAT" is read again from its start.
// Raises nothing.
void restart_heard_renewal(heard_renewal& r);

// After a failed run: closes both files and deletes "HEARD.NEW". Raises nothing.
void abandon_heard_renewal(heard_renewal& r);
