// lookup_listing.h: the lookup file read line by line beside its heard file, for the looks that
// list some of its lines (--find, --stale) and change nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "failure.h"
#include "heard_file.h"

// One line of the lookup file with a call, and its heard entry when the heard file has one.
struct listed_line {
  std::string_view line;
  const std::optional<heard_entry>& entry;
};

// What a look at the lookup file came to.
struct listing {
  std::string name;  // the lookup file's name as spelled on disk
  heard_file_look heard;
  unsigned long long lines = 0;
  unsigned long long listed = 0;
};

// Reads "MORSKALE.INI" and enters the message directory as --check does (no lock: the files are
// only read, and the lookup file is always whole), then reads "HLOOKUP.BB" once, line by line
// with the heard file beside it (heard_entries, checked as it is read, and read whole once more
// the first time an entry is used), and for every line that holds a call prints `shown(line)`
// and, when `wanted(line, entry, context)` says so, what `words` add after it, counting it in
// `listed`. With `wanted_by_line_alone`, `wanted` is asked without the entry (it looks at the
// line alone), so that a listing of no line never reads the heard file twice. Lines without a
// call (empty ones) are counted, never listed. Returns the listing; raises the failure it meets
// (a missing lookup file with missing_lookup_file_words), which report_unreadable reports.
listing list_lookup_lines(bool (*wanted)(const listed_line& line, const void* context),
                          std::string (*words)(const listed_line& line, const void* context),
                          const void* context, bool wanted_by_line_alone = false);

// Writes the line a run writes for `failure` on standard error and returns 2, the status of a
// look that could not read its file.
int report_unreadable(const Failure& failure);

// A heard entry's dates as --find shows them: "2026-11-02 .. 2026-12-30", and " keep" when it
// is marked so.
std::string heard_dates_words(const heard_entry& entry);
