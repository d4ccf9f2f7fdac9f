// ordered_merge.h: the merge's one reading of a lookup file in order, the file a station has
// night after night.
#pragma once

#include "merge_steps.h"

// Lines of one ordering key held back at most, and their bytes: a stretch longer than that is
// left to the two readings.
constexpr size_t kHeldStretchLines = 1000;
constexpr size_t kHeldStretchBytes = 65536;

// Reads "HLOOKUP.BB", open on kLookupChannel at its first line, once, and merges `m.table` into
// the new lookup file as the two readings would (lookup_merge.h), as long as --check finds
// nothing wrong with the lines read (each a record, ordering keys never decreasing, each call
// once). A call's line then lies in the stretch of lines of its ordering key, so the lines of a
// stretch whose key is that of a record of the table are held back (copies) until the stretch is
// read whole, and then merged; every other line passes as it stands, in runs. Returns true when
// the whole file was merged so (the records for the tail still to place); false at the first
// line --check finds a problem with, a line holding an LF or a NUL, a stretch longer than
// kHeldStretchLines lines or kHeldStretchBytes bytes, or a Ctrl-Z with data after it: what was
// written, counted and renewed is then to be dropped and the merge made from the top in two
// readings. Raises the channels' failures; stops at an interruption between runs of lines.
bool merge_in_one_reading(merge_state& m);
