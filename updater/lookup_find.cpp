/*
 * Parses the argument into a find_request and hands it to list_lookup_lines_alone, which reads,
 * prints and counts, calling back line_found to pick lines and found_words to extend them.
 */
#include "lookup_find.h"

#include <cstdio>
#include <new>
#include <string>

#include "call_pattern.h"
#include "console.h"
#include "lookup_listing.h"
#include "report_words.h"
#include "shown_bytes.h"

namespace {

// The cast is unchecked: `context` must be the find_request given to the listing.
bool line_found(std::string_view line, const void* context) {
  return line_matches(*static_cast<const find_request*>(context), line);
}

std::string found_words(const listed_line& l, const void*) {
  return l.entry ? "  " + heard_dates_words(*l.entry) : std::string();
}

}  // namespace

int find_in_lookup_file(const char* what) {
  find_request request;
  if (!make_find_request(what, request)) {
    std::fprintf(stderr,
                 "morskale: --find: \"%s\" is not a call, a pattern of calls (\"W6*\", \"?6ABC\") "
                 "or an area (\".CA\")\n",
                 shown(what).c_str());
    return 2;
  }
  listing l;
  try {
    l = list_lookup_lines_alone(line_found, found_words, &request);
  } catch (const Failure& failure) {
    // Lines may already be printed by now; report_unreadable flushes them ahead of the error.
    return report_unreadable(failure);
  }
  // heard_read is set only when some line matched, as otherwise the heard file is not read.
  if (l.heard_read && !l.heard.usable && l.heard.why != "not found")
    console_say(std::string(kHeardFileName) + ": " + shown(l.heard.why) + "; no heard dates shown");
  std::printf("%s: %s, %s found\n", shown_name(l.name).c_str(),
              counted(l.lines, "line", "lines", true).c_str(), grouped(l.listed).c_str());
  // Tested first, so lost output outranks found or not found.
  if (!standard_output_written()) return kOutputNotWritten;
  return l.listed > 0 ? 0 : kNothingListed;
}
