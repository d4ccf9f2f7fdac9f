// rotation.h: the rotation of the lookup files, and the whole life of "LOOKUP.TMP".
//
// "LOOKUP.TMP" holds the harvest lines a full intake did not read. It is deleted at the start of
// a run (a crash may have left one; its lines are still in "LOOKUP.IN"), written by the intake,
// and at the end either put in the place of "LOOKUP.IN" or deleted.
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

#include "text.h"

// Deletes a "LOOKUP.TMP" left by an earlier run.
void remove_stale_unread_lines();

// Copies the lines still unread on channel `from`, as read, to `copy` (a run's "LOOKUP.TMP")
// and brings it to stable storage; returns how many it copied. A line holding an LF fails with
// "Bad file mode"; on any failure the copy's channel is closed without writing out.
long keep_unread_lines(int from, const Text& copy);

// Deletes "LOOKUP.TMP" after a failed run, when it is there; a failure to delete it is left to
// the next run's start.
void discard_unread_lines();

// Brings "HLOOKUP.NEW" and "NEWADR.IN" (open on their channels) to stable storage, closes all
// files and rotates: "DEL HLOOKUP.OLD", "HLOOKUP.OLD" made a second name of "HLOOKUP.BB",
// "HLOOKUP.NEW" put in the place of "HLOOKUP.BB" (or the two renames without second names),
// then syncs the directory. Then the harvest is used up: "LOOKUP.IN" is deleted, or replaced by
// "LOOKUP.TMP" when `lines_left`. When the new lookup file did not take its place, the harvest
// stays, "HLOOKUP.BB" is the old lookup file, and the run fails with "Path/File access error".
void rotate_lookup_files(bool lines_left);
