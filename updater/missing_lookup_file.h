// missing_lookup_file.h: what the sysop reads when "HLOOKUP.BB" is not there.
//
// A station needs its lookup file before the first run; without one a run, a dry run and a
// check all end on it. Their line on standard error then says what to do about it.
#pragma once

#include <string>

#include "failure.h"

// The words added to the line that names the missing "HLOOKUP.BB": when "HLOOKUP.OLD" is there
// (as spelled on disk), " (HLOOKUP.OLD is the last lookup file)", otherwise
// " (a new station starts with an empty HLOOKUP.BB)".
std::string missing_lookup_file_words();

// Raises `not_found`, the failure to find "HLOOKUP.BB", again with missing_lookup_file_words()
// after the system's words:
//   morskale: HLOOKUP.BB: No such file or directory (a new station starts with an empty HLOOKUP.BB)
[[noreturn]] void fail_lookup_file_missing(const Failure& not_found);
