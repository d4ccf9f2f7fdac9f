// unread_lines.h: "LOOKUP.TMP", the harvest lines a full intake did not read, from the copy that
// makes it to the rotation that puts it in the place of "LOOKUP.IN", or the failed run that
// deletes it.
//
// The intake stops after its 500th record and copies the lines it did not read, as read, to the
// run's unread lines (`files.unread_lines`), brought to stable storage. They are also still in
// "LOOKUP.IN" until the rotation replaces it with them in one atomic step, so "LOOKUP.IN" is at
// every moment either the whole old harvest or the unread rest, and a copy that a crash left is
// only deleted by the next run.
#pragma once

#include "run_files.h"

// Deletes the unread lines an earlier run may have left (a crash between the copy and the
// rotation); a run calls it before its intake. Raises the system's failure.
void remove_unread_lines_left_over(const run_files& files);

// Copies the lines still unread on the input channel `harvest` to the run's unread lines, as
// read, brings them to stable storage and closes them; returns how many it copied. A line holding
// an LF fails with "Bad file mode"; on any failure the copy's channel is closed without writing
// out, and the failed run deletes the copy (discard_unread_lines).
long keep_unread_lines(const run_files& files, int harvest);

// Gives the unread lines the permission bits, owner and group of "LOOKUP.IN", before the rotation
// changes anything: a failure here ends the run with nothing changed.
void take_harvest_permissions(const run_files& files);

// Puts the unread lines in the place of "LOOKUP.IN" in one atomic step (the rotation's last).
void put_unread_lines_in_place(const run_files& files);

// Deletes the run's unread lines after a failed run, when they are there; a failure to delete
// them is left to the next run's start.
void discard_unread_lines(const run_files& files);
