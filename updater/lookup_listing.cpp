#include "lookup_listing.h"

#include <cstdio>

#include "channel.h"
#include "missing_lookup_file.h"
#include "name_index.h"
#include "settings.h"
#include "shown_bytes.h"
#include "update_channels.h"

listing list_lookup_lines(bool (*wanted)(const listed_line& line, const void* context),
                          std::string (*words)(const listed_line& line, const void* context),
                          const void* context) {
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
  l.heard = look_at_heard_file();
  heard_entries entries(l.heard, false);
  Text scratch;
  std::string call;
  while (!at_end(kLookupChannel)) {
    const std::string_view line = read_line_view(kLookupChannel, scratch);
    l.lines = l.lines + 1;
    if (!put_heard_call_of(line, call)) continue;
    const std::optional<heard_entry> entry = entries.entry_for(call);
    const listed_line listed{line, entry};
    if (!wanted(listed, context)) continue;
    l.listed = l.listed + 1;
    std::printf("%s%s\n", shown(line).c_str(), words(listed, context).c_str());
  }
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
