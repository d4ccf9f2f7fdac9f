// rotation.h: the rotation of the lookup files, and the whole life of "LOOKUP.TMP".
//
// "LOOKUP.TMP" holds the harvest lines a full intake did not read. It is deleted at the start of
// a run (a crash may have left one; its lines are still in "LOOKUP.IN"), written by the intake,
// and at the end either put in the place of "LOOKUP.IN" or deleted.
//
// Commit point: the rename of "HLOOKUP.NEW" to "HLOOKUP.BB" after "HLOOKUP.NEW" and "NEWADR.IN"
// are on stable storage. Before it the run has changed nothing a later run depends on; after it
// (and the sync of the directory that makes it durable) the harvest is used up.
// The rotation goes through the RENAME command, which never overwrites: a rename that finds its
// target taken fails and says so, rather than silently destroying the old lookup file or its
// backup. The harvest is replaced by its unread lines with the seam's atomic replace, so
// "LOOKUP.IN" is at every moment either the whole old harvest or the unread rest.
#pragma once

// Deletes a "LOOKUP.TMP" left by an earlier run.
void remove_stale_unread_lines();

// Copies the lines still unread on channel `from`, as read, to "LOOKUP.TMP" and brings it to
// stable storage. A line holding an LF fails with "Bad file mode"; on any failure the copy's
// channel is closed without writing out.
void keep_unread_lines(int from);

// Deletes "LOOKUP.TMP" after a failed run, when it is there; a failure to delete it is left to
// the next run's start.
void discard_unread_lines();

// Brings "HLOOKUP.NEW" and "NEWADR.IN" (open on their channels) to stable storage, closes all
// files and rotates: "DEL HLOOKUP.OLD", "RENAME HLOOKUP.BB HLOOKUP.OLD", "RENAME HLOOKUP.NEW
// HLOOKUP.BB", then syncs the directory. Then the harvest is used up: "LOOKUP.IN" is deleted,
// or replaced by "LOOKUP.TMP" when `lines_left`. When the new lookup file did not take its
// place, the harvest stays, the old lookup file is put back as "HLOOKUP.BB" if that name is
// empty, and the run fails with "Path/File access error".
void rotate_lookup_files(bool lines_left);
