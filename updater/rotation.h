// rotation.h: the rotation of the lookup files, the end of a run.
//
// The run's files are those of run_files.h: the new lookup file "HLOOKUP.NEW", the log
// "NEWADR.IN", and "LOOKUP.TMP", the harvest lines a full intake did not read. The intake deletes
// a "LOOKUP.TMP" left by an earlier run and writes its own; at the end the rotation puts it in
// the place of "LOOKUP.IN", or a failed run deletes it.
//
// Commit point: the atomic replace of "HLOOKUP.BB" by "HLOOKUP.NEW", after "HLOOKUP.NEW" and
// "NEWADR.IN" are on stable storage. Before it the run has changed nothing a later run depends
// on; after it (and the sync of the directory that makes it durable) the harvest is used up.
// The backup "HLOOKUP.OLD" is made first as a second name (a hard link) of the current lookup
// file, so "HLOOKUP.BB" is never missing, not even for a moment, and a crash leaves it the old
// file or the new one. The seam's atomic replace is used for that step and for putting the
// unread lines in the place of "LOOKUP.IN", which is so at every moment either the whole old
// harvest or the unread rest. Where the file system keeps no second names (a FAT stick), the
// rotation falls back to the RENAME command twice; RENAME never overwrites, so a rename whose
// target is taken fails and says so rather than destroying the old lookup file or its backup.
#pragma once

#include "run_files.h"

// Deletes the run's unread lines ("LOOKUP.TMP") after a failed run, when they are there; a
// failure to delete them is left to the next run's start.
void discard_unread_lines(const run_files& files);

// Rotates, once finish_merge has brought the new lookup file and the log to stable storage and
// closed them: "DEL HLOOKUP.OLD", "HLOOKUP.OLD" made a second name of "HLOOKUP.BB", the new lookup
// file ("HLOOKUP.NEW") put in the place of "HLOOKUP.BB" (or the two renames without second
// names), then syncs the directory. Then the harvest is used up: "LOOKUP.IN" is deleted, or
// replaced by the unread lines ("LOOKUP.TMP") when `lines_left`. When the new lookup file did not
// take its place, the harvest stays, "HLOOKUP.BB" is the old lookup file, and the run fails with
// "Path/File access error". Sets `replaced` at the commit point, once the new lookup file has
// taken its place: a failure after it leaves the new lookup file in place.
void rotate_lookup_files(const run_files& files, bool lines_left, bool& replaced);
