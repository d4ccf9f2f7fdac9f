// rotation.h: the rotation of the lookup files, the end of a run.
//
// The run's files are those of run_files.h: the new lookup file "HLOOKUP.NEW", the log
// "NEWADR.IN", and "LOOKUP.TMP", the harvest lines a full intake did not read (unread_lines.h).
//
// Commit point: the atomic replace of "HLOOKUP.BB" by "HLOOKUP.NEW", after "HLOOKUP.NEW" and
// "NEWADR.IN" are on stable storage. Before it the run has changed nothing a later run depends
// on; after it (and the sync of the directory that makes it durable) the harvest is used up.
// The backup "HLOOKUP.OLD" is made first, under the name "HLOOKUP.TMP", as a second name (a hard
// link) of the current lookup file or, where no second name can be made (a FAT stick, Linux's
// fs.protected_hardlinks), as a copy brought to stable storage; it then takes the place of the
// old backup in one atomic step, and the directory is synced. So "HLOOKUP.OLD" is always the old
// backup or the new one, whole, "HLOOKUP.BB" is never missing, not even for a moment, and a crash
// leaves it the old file or the new one, the old one kept in either. The new lookup file and the
// unread lines take the permission bits, owner and group of the files they replace first
// (take_permissions_of); a failure there ends the run with nothing changed. The
// seam's atomic replace is used for that step and for putting the unread lines in the place of
// "LOOKUP.IN", which is so at every moment either the whole old harvest or the unread rest. Only
// on a file system that has no atomic replace (its rename refuses an existing target) is the old
// lookup file deleted and the new one renamed into its place with the RENAME command, which
// never overwrites: a rename whose target is taken fails and says so.
//
// A lookup file or backup that the run may not delete or replace (read-only, in use by another
// program, a directory) ends the run: before the run writes anything where the system shows it
// beforehand, otherwise at the rotation with "HLOOKUP.BB" and the harvest as they were. Its
// standard-error line names the file and says why.
#pragma once

#include "run_files.h"

// Ends the run, changing nothing, when the system shows beforehand that "HLOOKUP.BB",
// "HLOOKUP.OLD" or "LOOKUP.IN" could not be deleted or replaced: "Permission denied" for one that
// is read-only or in use by another program, "Path/File access error" for a directory. A run and a
// dry run call it before they write anything; a sort, which leaves the harvest alone, passes
// `with_harvest` false.
void check_lookup_files_replaceable(bool with_harvest = true);

// Before a step that replaces the lookup file outside a run (--sort, --prune) writes anything:
// stops when interrupted, ends as check_lookup_files_replaceable(false) does, and deletes a backup
// in the making (`files.new_backup`) that a crash left.
void prepare_lookup_file_replacement(const run_files& files);

// Deletes the new lookup file ("HLOOKUP.NEW") that a failed run made, once its channel is closed,
// unless no "HLOOKUP.BB" is there: then it is the whole new lookup file
// for the sysop to rename (a file system without an atomic replace). A failure to delete it is
// left to the next run, which makes it afresh.
void discard_new_lookup_file(const run_files& files);

// Puts the synced and closed new lookup file (`files.new_lookup`) in the place of "HLOOKUP.BB",
// keeping the file before as "HLOOKUP.OLD": gives it the permissions of "HLOOKUP.BB", makes the
// backup (a second name, or a synced copy) and puts it in the place of "HLOOKUP.OLD" (when there
// is none, with `say_no_backup` "DEL HLOOKUP.OLD", which says "File not found"), replaces
// "HLOOKUP.BB", then syncs the directory. Fails as rotate_lookup_files does when the new lookup
// file did not take its place, "HLOOKUP.BB" then the old lookup file; sets `replaced` once it
// has. Touches neither the harvest nor the log (--sort uses it alone).
void put_new_lookup_file_in_place(const run_files& files, bool& replaced, bool say_no_backup);

// Rotates, once finish_merge has brought the new lookup file and the log to stable storage and
// closed them: gives the new lookup file (and the unread lines) the permissions of the files they
// replace, makes the backup of "HLOOKUP.BB" (a second name, or a synced copy) and puts it in the
// place of "HLOOKUP.OLD" ("DEL HLOOKUP.OLD" when there is none, which says "File not found"),
// puts the new lookup file ("HLOOKUP.NEW") in the place of "HLOOKUP.BB", then syncs the
// directory. Then
// the harvest is used up: "LOOKUP.IN" is deleted, or replaced by the unread lines ("LOOKUP.TMP")
// when `lines_left`. When the new lookup file did not take its place, the harvest stays,
// "HLOOKUP.BB" is the old lookup file, and the run fails: "Permission denied" when the system
// refused to change "HLOOKUP.BB" or "HLOOKUP.OLD" (named, with why), "Path/File access error"
// otherwise. Sets `replaced` at the commit point, once the new lookup file has taken its place: a
// failure after it leaves the new lookup file in place.
void rotate_lookup_files(const run_files& files, bool lines_left, bool& replaced);
