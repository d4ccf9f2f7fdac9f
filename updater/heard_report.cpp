#include "heard_report.h"

#include <cstdio>
#include <new>
#include <unordered_set>

#include "channel.h"
#include "failure.h"
#include "report_words.h"
#include "shown_bytes.h"
#include "update_channels.h"

namespace {

// The lookup file beside the heard file, line by line.
struct heard_comparison {
  heard_file_look look;
  long long records = 0;  // lines with a call
  long long without_entry = 0;
  long long refreshed = 0;      // entries of calls in the news
  long long news_on_lines = 0;  // calls of the news found on a line
  long long matched = 0;
};

// `lookup` beside the heard file, which is read once, in step, checked as it goes and then to
// its end (its entries count only when it is of the form throughout, which c.look says).
// `entries` has opened the heard file. The lines of `new_calls` take no entry.
heard_comparison compare_heard_file(const heard_news& news, const std::string& lookup,
                                    heard_entries& entries,
                                    const std::unordered_set<std::string>& new_calls) {
  heard_comparison c;
  open_file(lookup, mode_input, kLookupChannel);
  Text scratch;
  std::unordered_set<std::string> news_seen;
  while (!at_end(kLookupChannel)) {
    const std::string call = heard_call_of(read_line_view(kLookupChannel, scratch));
    if (call.empty()) continue;
    c.records = c.records + 1;
    const bool heard_now = news.count(call) != 0;
    if (heard_now && news_seen.insert(call).second) c.news_on_lines = c.news_on_lines + 1;
    if (new_calls.count(call) != 0 || !entries.entry_for(call))
      c.without_entry = c.without_entry + 1;
    else if (heard_now)
      c.refreshed = c.refreshed + 1;
  }
  close_file(kLookupChannel);
  entries.read_to_end();
  c.look = entries.look();
  c.matched = entries.matched();
  return c;
}

uint64_t count(long long n) {
  return static_cast<uint64_t>(n);
}

}  // namespace

void print_heard_file_note() {
  try {
    // Without a heard file there is nothing to say, and no need to read the lookup file again.
    heard_entries entries;
    if (!entries.look().usable && entries.look().why == "not found") return;
    const heard_comparison c = compare_heard_file(heard_news{}, "HLOOKUP.BB", entries, {});
    if (!c.look.usable) {
      if (c.look.why != "not found")
        std::printf("note: %s: %s; a run starts it anew\n", kHeardFileName,
                    shown(c.look.why).c_str());
      return;
    }
    const long long without_record = c.look.entries - c.matched;
    if (c.without_entry == 0 && without_record == 0) return;
    std::printf("note: %s: %s without an entry, %s without a record; a run puts it in step\n",
                kHeardFileName, counted(count(c.without_entry), "record", "records", true).c_str(),
                counted(count(without_record), "entry", "entries", true).c_str());
  } catch (const Failure&) {
    // The lookup file could not be read again (the check has said what it found): no note.
    abandon_all_channels();
  } catch (const std::bad_alloc&) {
    abandon_all_channels();
  }
}

std::string heard_preview_line(const heard_news& news, const std::string& merged,
                               const std::unordered_set<std::string>& new_calls) {
  const std::string start = std::string("dry run: ") + kHeardFileName + ": ";
  try {
    heard_entries entries;
    const heard_comparison c = compare_heard_file(news, merged, entries, new_calls);
    const long long added = static_cast<long long>(news.size()) - c.news_on_lines;
    if (!c.look.usable)
      return start + shown(c.look.why) + "; a run starts it anew with " +
             counted(count(c.records + added), "entry", "entries", true);
    return start + counted(count(c.without_entry + added), "new entry", "new entries", true) +
           ", " + grouped(count(c.refreshed)) + " refreshed, " +
           grouped(count(c.look.entries - c.matched)) + " dropped";
  } catch (const Failure& failure) {
    abandon_all_channels();
    return start + failure_message(failure.number);
  } catch (const std::bad_alloc&) {
    abandon_all_channels();
    return start + failure_message(kOutOfMemory);
  }
}
