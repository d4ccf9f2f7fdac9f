// run_files.h: the files a run writes on its way to the rotation, named apart from the station's
// other files so that a dry run can write its own elsewhere.
#pragma once

#include "text.h"

// A run writes the station's own files. A dry run names scratch files outside the message
// directory instead (names holding "/" are taken as they stand), and so leaves the station as it
// was.
struct run_files {
  Text log = "NEWADR.IN";            // the new-address log, appended to
  Text new_lookup = "HLOOKUP.NEW";   // the new lookup file, written afresh
  Text unread_lines = "LOOKUP.TMP";  // the harvest lines a full intake did not read
};
