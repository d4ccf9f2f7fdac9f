#include "lookup_listing.h"

#include <cstdio>
#include <optional>

#include "channel.h"
#include "missing_lookup_file.h"
#include "name_index.h"
#include "settings.h"
#include "shown_bytes.h"
#include "update_channels.h"

namespace {

// The heard file beside the lookup file: read in step, checked as it goes, and read whole once
// more on its own the first time an entry is used, as only a heard file of the form to its end
// gives any.
struct heard_beside {
  heard_entries walk;
  std::optional<heard_file_look> whole;

  // Whether the entries of the walk may be used.
  bool usable() {
    if (!walk.look().usable) return false;
    if (!whole) whole = look_at_heard_file(kHeardLookChannel);
    return whole->usable;
  }
  // The heard file as the listing found it, once the lookup file is read.
  heard_file_look look() {
    if (whole && !whole->usable) return *whole;
    walk.read_to_end();
    return walk.look();
  }
};

}  // namespace

listing list_lookup_lines(bool (*wanted)(const listed_line& line, const void* context),
                          std::string (*words)(const listed_line& line, const void* context),
                          const void* context, bool wanted_by_line_alone) {
  listing l;
  const settings dirs = read_settings();
  switch_to_message_directory(dirs);
  l.name = look_up_name("HLOOKUP.BB").spelling;
  try {
    open_file("HLOOKUP.BB", mode_input, kLookupChannel);
  } catch (const Failure& failure) {
    if (failure.number == kFileNotFound) fail_lookup_file_missing(failure);
    throw;
  }
  heard_beside heard;
  Text scratch;
  std::string call;
  const std::optional<heard_entry> none;
  while (!at_end(kLookupChannel)) {
    const std::string_view line = read_line_view(kLookupChannel, scratch);
    l.lines = l.lines + 1;
    if (!put_heard_call_of(line, call)) continue;
    std::optional<heard_entry> entry = heard.walk.entry_for(call);
    if (wanted_by_line_alone && !wanted(listed_line{line, none}, context)) continue;
    if (entry && !heard.usable()) entry.reset();
    const listed_line listed{line, entry};
    if (!wanted_by_line_alone && !wanted(listed, context)) continue;
    l.listed = l.listed + 1;
    std::printf("%s%s\n", shown(line).c_str(), words(listed, context).c_str());
  }
  l.heard = heard.look();
  close_all();
  return l;
}

int report_unreadable(const Failure& failure) {
  std::fflush(stdout);
  char line[kLongestFailureLine];
  std::fwrite(line, 1, format_failure_line(line, sizeof line, failure, "morskale"), stderr);
  return 2;
}

std::string heard_dates_words(const heard_entry& entry) {
  return date_text(entry.first) + " .. " + date_text(entry.last) + (entry.keep ? " keep" : "");
}
