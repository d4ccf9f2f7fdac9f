// lookup_listing.h: the lookup file read line by line beside its heard file, for the looks that
// list some of its lines (--find, --stale) and change nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "channel.h"
#include "failure.h"
#include "heard_file.h"

// One line of the lookup file with a call, and its heard entry when the heard file has one.
struct listed_line {
  std::string_view line;
  const std::optional<heard_entry>& entry;
};

// What a look at the lookup file came to.
struct listing {
  std::string name;         // the lookup file's name as spelled on disk
  bool heard_read = false;  // whether the heard file was read (`heard` says what it found)
  heard_file_look heard;
  unsigned long long lines = 0;
  unsigned long long listed = 0;
};

// Whether a look lists a line, and the words it adds after the line listed.
using listed_line_test = bool (*)(const listed_line& line, const void* context);
using listed_line_words = std::string (*)(const listed_line& line, const void* context);

// Reads "MORSKALE.INI" and enters the message directory as --check does (no lock: the files are
// only read, and the lookup file is always whole), then reads "HLOOKUP.BB" once, line by line
// with the heard file beside it (heard_entries, checked as it is read, and read whole once more
// the first time an entry is used, as only a heard file of the form to its end gives any), and
// for every line that holds a call prints `shown(line)` and, when `wanted(line, entry, context)`
// says so, what `words` add after it, counting it in `listed`. Lines without a call (empty
// ones) are counted, never listed. Returns the listing; raises the failure it meets (a missing
// lookup file with missing_lookup_file_words), which report_unreadable reports.
listing list_lookup_lines(listed_line_test wanted, listed_line_words words, const void* context);

// list_lookup_lines for a look whose `wanted(line, context)` looks at the line alone, never at
// its entry, and takes no line without a call (its call field all blanks): the lookup file is
// read alone first, its lines looked at where they lie in the channel's buffer. Only when some
// line is wanted is it read again from its start, through the same open file, beside the heard
// file, up to the last line found; the lines found are held back with their entries (64 KiB of
// them at most) until the walk has read the heard file to its end, so that it is read once, and
// past that bound printed as list_lookup_lines prints them. A look that lists no line never
// reads the heard file (`heard_read` stays false); one that lists some prints what
// list_lookup_lines would, byte for byte.
listing list_lookup_lines_alone(usual_line_test wanted, listed_line_words words,
                                const void* context);

// Writes the line a run writes for `failure` on standard error and returns 2, the status of a
// look that could not read its file.
int report_unreadable(const Failure& failure);

// A heard entry's dates as --find shows them: "2026-11-02 .. 2026-12-30", and " keep" when it
// is marked so.
std::string heard_dates_words(const heard_entry& entry);
