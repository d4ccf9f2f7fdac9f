// heard_report.h: what --check and --dry-run say of the heard file beside the lookup file.
#pragma once

#include <string>
#include <unordered_set>

#include "heard_file.h"

// For --check, once its own summary is out: reads "HLOOKUP.BB" again beside "HEARD.DAT" and
// prints a note when the two are not in step, never a problem of the lookup file:
//   note: HEARD.DAT: 2 records without an entry, 1 entry without a record; a run puts it in step
//   note: HEARD.DAT: line 17 is not a heard-file line; a run starts it anew
// Nothing when they are in step, when there is no heard file yet, or when the lookup file cannot
// be read again. Raises nothing.
void print_heard_file_note();

// For --dry-run, once its merge is done: what a run that heard `news` would write to the heard
// file, read from `merged`, the dry run's own new lookup file, beside "HEARD.DAT":
//   dry run: HEARD.DAT: 3 new entries, 12 refreshed, 2 dropped
//   dry run: HEARD.DAT: not found; a run starts it anew with 1,003 entries
// (new: calls without an entry, refreshed: entries of calls heard now, dropped: entries of no
// line). `new_calls` are the calls the merge added, new to the lookup file: as in a run, they
// take no entry of the heard file, which holds none for them in step. Raises nothing: a file it
// cannot read gives the line "dry run: HEARD.DAT: <why>".
std::string heard_preview_line(const heard_news& news, const std::string& merged,
                               const std::unordered_set<std::string>& new_calls);
