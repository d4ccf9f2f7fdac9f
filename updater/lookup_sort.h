// lookup_sort.h: `morskale --sort`, the lookup file put back in its order with each call once.
//
// A repair that a sysop runs by hand on a lookup file from elsewhere, an editor's save or a file
// that holds calls twice; it holds the file in memory.
#pragma once

// Exit statuses of a sort besides 0 (sorted, or nothing to do) and 2 (a file could not be read
// or written, or standard output could not take all it printed).
constexpr int kSortRefused = 1;

// Reads "MORSKALE.INI", switches to the message directory and takes its run lock as a run does,
// then reads "HLOOKUP.BB" (found in any letter case) whole, as an editor may have written it: a
// UTF-8 byte-order mark at its start is dropped; CR LF, a lone CR and a lone LF each end a line
// (lines are numbered so, as an editor counts them); empty lines are dropped; a Ctrl-Z ends the
// data when only line ends and Ctrl-Z bytes follow it.
// - Refused, changing nothing, with 1: a UTF-16 file (a UTF-16 byte-order mark, or a NUL among
//   the first two bytes), and a file with a line that is not a lookup record
//   (record_layout_problem; a NUL byte or more than 32767 bytes make a line none) or with other
//   bytes after a Ctrl-Z. Each such line is printed as "<name>:<line number>: <what>", then
//   "<name> not sorted: <n> problems (above); nothing was changed".
// - Nothing to do, with 0: when the records in the order of orders_before, each call's first line
//   kept, give the file byte for byte ("HLOOKUP.BB: 12 lines, in order: nothing to do"), or the
//   file holds no record ("HLOOKUP.BB: no lookup record: nothing to do"; an empty lookup file is
//   never written, which would make it the backup).
// - Sorted, with 0: the records in that order go to "HLOOKUP.NEW", which is brought to stable
//   storage and put in the place of "HLOOKUP.BB" (put_new_lookup_file_in_place: "HLOOKUP.OLD" is
//   then the file before). Prints "- <line>  (repeats the call of line N)" for each line dropped,
//   in the file's order, then
//     "HLOOKUP.BB sorted: 12 lines, 3 moved, 1 repeated line dropped; HLOOKUP.OLD is the file
//     before"
//   with 12 the records read and 3 the fewest of the lines kept that had to move; before the ";"
//   come what else changed: ", 2 empty lines dropped", ", line ends made CR LF", ", byte-order
//   mark dropped", ", Ctrl-Z end mark dropped".
// Never opens "LOOKUP.IN" or "NEWADR.IN". A failure is let out (the frame gives 2); "HLOOKUP.BB"
// is then as it was, unless the new file had taken its place, and "HLOOKUP.NEW" is deleted. A
// missing "HLOOKUP.BB" fails with missing_lookup_file_words().
int sort_lookup_file();
