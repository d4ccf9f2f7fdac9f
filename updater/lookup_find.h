// lookup_find.h: `morskale --find WHAT`, the lines of the lookup file that hold a call, a
// pattern of calls or an area (call_pattern.h).
#pragma once

// Exit statuses of a look that lists lines (--find, --stale) besides 0 (some listed) and 2 (a
// bad argument, a file that could not be read, or standard output that could not take it all).
constexpr int kNothingListed = 1;

// Refuses an argument that is no request (make_find_request) with
//   morskale: --find: "W6 ABC" is not a call, a pattern of calls ("W6*", "?6ABC") or an area
//   (".CA")
// (on one line) and 2, before it reads anything. Otherwise reads "HLOOKUP.BB" and its heard file
// as list_lookup_lines_alone does, changing nothing, and prints each line that holds what was
// asked, in the file's order, followed by its heard dates when the heard file knows the call:
//    W6ABC      .#SOCAL.CA.USA.NA  2026-11-02 .. 2026-12-30
// then "HLOOKUP.BB: 1,000 lines, 2 found". Returns 0 when a line was found, 1 when none was.
int find_in_lookup_file(const char* what);
