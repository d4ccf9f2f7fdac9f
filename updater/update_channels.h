// update_channels.h: the channels morskale opens its files on.
#pragma once

// The intake: "LOOKUP.IN" read on kHarvestChannel (created, when missing, on
// kHarvestCreateChannel), its unread lines copied to "LOOKUP.TMP" on kUnreadLinesChannel.
constexpr int kHarvestChannel = 1;
constexpr int kHarvestCreateChannel = 2;
constexpr int kUnreadLinesChannel = 2;

// The merge: "NEWADR.IN" appended to, "HLOOKUP.BB" read, "HLOOKUP.NEW" written.
constexpr int kLogChannel = 1;
constexpr int kLookupChannel = 2;
constexpr int kNewLookupChannel = 3;

// The heard file: "HEARD.DAT" read, "HEARD.NEW" written; --prune appends to "PRUNED.IN".
constexpr int kHeardChannel = 4;
constexpr int kNewHeardChannel = 5;
constexpr int kPrunedChannel = 6;
