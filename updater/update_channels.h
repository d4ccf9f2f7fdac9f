// update_channels.h: the channels morskale opens its files on, one number a file, so that no two
// files of a run share a channel (channel 1 is the settings file's, read and closed first). Each
// step opens, owns and closes its own.
#pragma once

// The intake: "LOOKUP.IN", created when missing and then read, and the copy of the lines it did
// not read, "LOOKUP.TMP" (unread_lines.h).
constexpr int kHarvestChannel = 2;
constexpr int kUnreadLinesChannel = 3;

// The merge: "NEWADR.IN" appended to, "HLOOKUP.BB" read (by --check and --sort too),
// "HLOOKUP.NEW" written (by --sort too).
constexpr int kLogChannel = 4;
constexpr int kLookupChannel = 5;
constexpr int kNewLookupChannel = 6;

// The heard file: "HEARD.DAT" read, "HEARD.NEW" written; --prune appends to "PRUNED.IN".
constexpr int kHeardChannel = 7;
constexpr int kNewHeardChannel = 8;
constexpr int kPrunedChannel = 9;
// The heard file read whole once more beside its reading in step (--find, --stale).
constexpr int kHeardLookChannel = 10;
