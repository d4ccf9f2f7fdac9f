// run_files.h: the files a run writes on its way to the rotation, named apart from the station's
// other files so that a dry run can write its own elsewhere.
#pragma once

#include "channel.h"
#include "text.h"

// A run writes the station's own files. A dry run names scratch files outside the message
// directory instead (names holding "/" are taken as they stand), and so leaves the station as it
// was.
struct run_files {
  Text log = "NEWADR.IN";            // the new-address log, appended to
  Text new_lookup = "HLOOKUP.NEW";   // the new lookup file, written afresh
  Text unread_lines = "LOOKUP.TMP";  // the harvest lines a full intake did not read
  Text new_backup = "HLOOKUP.TMP";   // the backup in the making, until it replaces "HLOOKUP.OLD"
  Text log_rewrite = "NEWADR.TMP";   // the log written afresh to put it back (file_end.h)
  // A dry run's scratch files: nothing reads them afterwards, so nothing of them is brought to
  // stable storage, and the steps open the station's own files only as a run would (see
  // open_station_file).
  bool dry_run = false;
};

// Opens the station's file `name` on `channel` as a run opens it, and returns true: it is open.
// For a dry run's `files` it is opened and closed again at once without a byte written, and the
// result is false: the dry run meets the failure a run would meet opening it, at the same point,
// and changes nothing. Opening a file for append writes nothing by itself and never cuts it, so
// the file keeps its bytes and its time; a file a run opens for output (deleting it first) is
// only checked for what its deletion would meet (check_removable); a missing file that a run
// would create is left missing, and the run lock keeps other runs from creating it meanwhile.
bool open_station_file(const run_files& files, const Text& name, channel_mode mode, int channel);
