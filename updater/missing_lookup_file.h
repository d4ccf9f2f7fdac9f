// missing_lookup_file.h: what the sysop reads when "HLOOKUP.BB" is not there, or is empty beside
// a backup that holds records.
//
// A station needs its lookup file before the first run; without one a run, a dry run, a check
// and a sort all end on it. Their line on standard error then says what to do about it. An empty
// lookup file beside a backup with records is most often one a sysop created after a lookup file
// went missing; a run on it would make the empty file the backup and lose the records, so a run
// ends on it too, before it writes anything.
#pragma once

#include <string>

#include "failure.h"

// The words added to the line that names the missing "HLOOKUP.BB": when "HLOOKUP.OLD" is there
// (names as spelled on disk; "copy" for "cp" on Windows),
//   " (HLOOKUP.OLD is the last lookup file: cp HLOOKUP.OLD HLOOKUP.BB to go on from it, or
//   delete HLOOKUP.OLD to start anew)"
// otherwise " (a new station starts with an empty HLOOKUP.BB)".
std::string missing_lookup_file_words();

// Raises `not_found`, the failure to find "HLOOKUP.BB", again with missing_lookup_file_words()
// after the system's words:
//   morskale: HLOOKUP.BB: No such file or directory (a new station starts with an empty HLOOKUP.BB)
[[noreturn]] void fail_lookup_file_missing(const Failure& not_found);

// Ends the run before it writes anything when "HLOOKUP.BB" is there but empty (nothing but line
// ends and Ctrl-Z bytes) while "HLOOKUP.OLD" holds more than that: "Input past end of file",
//   morskale: HLOOKUP.BB: empty, while HLOOKUP.OLD is the last lookup file: cp HLOOKUP.OLD
//   HLOOKUP.BB to go on from it, or delete HLOOKUP.OLD to start anew
// A missing "HLOOKUP.BB" is left to the merge; a file that cannot be read fails as it is.
void refuse_empty_lookup_file_beside_backup();
