// run_files.h: the files one run of the updater writes on its way to the rotation, chosen once at
// its start: the station's own for a run, scratch files outside the station for a dry run. The
// steps take the value and the procedures below as they are; only this file tells the two apart.
#pragma once

#include <optional>

#include "channel.h"
#include "file_end.h"
#include "text.h"

// A run writes the station's own files. A dry run names scratch files outside the message
// directory instead (names holding "/" are taken as they stand), and so leaves the station as it
// was: where a run opens a station file that it writes, the dry run only looks at that file as
// the run's open would meet it, without a byte written, and writes its scratch file.
struct run_files {
  Text log = "NEWADR.IN";            // the new-address log, appended to
  Text new_lookup = "HLOOKUP.NEW";   // the new lookup file, written afresh
  Text unread_lines = "LOOKUP.TMP";  // the harvest lines a full intake did not read
  Text new_backup = "HLOOKUP.TMP";   // the backup in the making, until it replaces "HLOOKUP.OLD"
  Text log_rewrite = "NEWADR.TMP";   // the log written afresh to put it back (file_end.h)
  // Scratch files (a dry run's): nothing of them is brought to stable storage. Read by
  // run_files.cpp alone.
  bool scratch = false;
};

// The files a run writes, outside the station when `scratch_directory` is not empty (a dry
// run's: the log, the new lookup file and the unread lines in that directory).
run_files files_in(const Text& scratch_directory);

// Deletes what a crash of a run may have left, before it writes anything: the backup in the
// making, the log written afresh and the unread lines ("HLOOKUP.TMP", "NEWADR.TMP",
// "LOOKUP.TMP"), which are still in "LOOKUP.IN". Scratch files are new: nothing to delete. Raises
// the system's failure.
void remove_crash_leftovers(const run_files& files);

// Makes "LOOKUP.IN" empty when it is missing, opening it for append on `channel` and closing it
// again, as a run does before its intake. With scratch files it is opened and closed so only when
// it is there, and a missing one is left missing: the intake then reads what a run would find,
// an empty harvest (harvest_to_read).
void make_harvest_file(const run_files& files, int channel);

// Whether the intake has a "LOOKUP.IN" to read: always for a run, which has made it; with scratch
// files only when it is there.
bool harvest_to_read(const run_files& files);

// Where a run opens the station's file `name` that it writes (its log "NEWADR.IN" for append,
// "HLOOKUP.NEW" for output) or reads on the way ("HLOOKUP.BB"), a dry run first looks at it as
// that open would meet it: opened on `channel` and closed again without a byte written, or for
// output only checked for what deleting it would meet (check_removable); a missing file that a
// run would create is left missing, and the run lock keeps other runs from creating it
// meanwhile. For a run it does nothing: the run's own open meets the same.
void look_as_a_run_opens(const run_files& files, const Text& name, channel_mode mode, int channel);

// The log as the run found it, for putting back after a failure (file_end.h); none for scratch
// files, which a failed dry run removes.
std::optional<kept_file_end> keep_log_end(const run_files& files);

// Writes out the output or append channel `channel` of a file the run wrote and brings it to
// stable storage (sync_file); a scratch file is left as it is.
void sync_written_file(const run_files& files, int channel);
