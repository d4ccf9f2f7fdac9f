#include "lookup_listing.h"

#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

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

// How a look picks and shows its lines: by the line alone (`line_wanted`, asked first when
// given), by the line and its entry (`wanted`, when given), or both; and how many it lists at
// most (the lines found by the line alone when the lookup file was read alone).
struct look_tests {
  usual_line_test line_wanted = nullptr;
  listed_line_test wanted = nullptr;
  listed_line_words words = nullptr;
  const void* context = nullptr;
  unsigned long long most = ~0ULL;
};

// Prints a line listed, and what `t` adds after it.
void print_listed(const look_tests& t, const listed_line& listed) {
  std::printf("%s%s\n", shown(listed.line).c_str(), t.words(listed, t.context).c_str());
}

// The bytes of lines held at most, beside their entries.
constexpr size_t kHeldBytes = 64 * 1024;

// The lines found by the line alone, held with their entries while the heard file is not yet
// known to be of the form to its end, so that the walk beside it is its only reading. Past
// kHeldBytes the heard file is read whole once more (heard_beside::usable) instead, and the
// lines held and the rest are printed as they are found.
struct held_lines {
  std::vector<std::pair<std::string, std::optional<heard_entry>>> lines;
  size_t bytes = 0;
  bool holding = false;
};

// Prints the lines held, with their entries when `dated`, and holds no more.
void print_held(const look_tests& t, held_lines& held, bool dated) {
  const std::optional<heard_entry> none;
  for (const auto& [line, entry] : held.lines)
    print_listed(t, listed_line{line, dated ? entry : none});
  held.lines.clear();
  held.lines.shrink_to_fit();
  held.holding = false;
}

// Holds a line found with its entry; at the bound, prints what is held.
void hold_line(const look_tests& t, held_lines& held, heard_beside& heard, std::string_view line,
               std::optional<heard_entry>&& entry) {
  held.lines.emplace_back(std::string(line), std::move(entry));
  held.bytes = held.bytes + line.size();
  if (held.bytes > kHeldBytes) print_held(t, held, heard.usable());
}

// Reads "MORSKALE.INI", enters the message directory and opens "HLOOKUP.BB" on kLookupChannel,
// its name as spelled on disk into `l`.
void open_lookup_file(listing& l) {
  const settings dirs = read_settings();
  switch_to_message_directory(dirs);
  l.name = look_up_name("HLOOKUP.BB").spelling;
  try {
    open_file("HLOOKUP.BB", mode_input, kLookupChannel);
  } catch (const Failure& failure) {
    if (failure.number == kFileNotFound) fail_lookup_file_missing(failure);
    throw;
  }
}

// Reads the lookup file, open on kLookupChannel, line by line beside the heard file, printing and
// counting the lines `t` takes, to its end or until `t.most` are listed (the lines after them
// then go uncounted), and notes what the heard file was found to be.
void list_beside_heard_file(const look_tests& t, listing& l) {
  heard_beside heard;
  // A look by the entry too (--stale) must know the entry usable before it asks.
  held_lines held;
  held.holding = t.wanted == nullptr;
  Text scratch;
  std::string call;
  while (l.listed < t.most && !at_end(kLookupChannel)) {
    const std::string_view line = read_line_view(kLookupChannel, scratch);
    l.lines = l.lines + 1;
    if (!put_heard_call_of(line, call)) continue;
    std::optional<heard_entry> entry = heard.walk.entry_for(call);
    if (t.line_wanted && !t.line_wanted(line, t.context)) continue;
    if (held.holding) {
      l.listed = l.listed + 1;
      hold_line(t, held, heard, line, std::move(entry));
      continue;
    }
    if (entry && !heard.usable()) entry.reset();
    const listed_line listed{line, entry};
    if (t.wanted && !t.wanted(listed, t.context)) continue;
    l.listed = l.listed + 1;
    print_listed(t, listed);
  }
  l.heard_read = true;
  l.heard = heard.look();
  if (held.holding) print_held(t, held, l.heard.usable);
}

// The lookup file read alone: the test of a line and how many lines with a call it took.
struct lone_count {
  usual_line_test wanted;
  const void* context;
  unsigned long long taken = 0;
};

// Counts `line` in the lone_count `context` when its test takes it; takes every line.
bool count_wanted_line(std::string_view line, const void* context) {
  lone_count& c = *const_cast<lone_count*>(static_cast<const lone_count*>(context));
  if (c.wanted(line, c.context)) c.taken = c.taken + 1;
  return true;
}

// Reads the lookup file, open on kLookupChannel, to its end alone, counting its lines and in `c`
// those its test takes; the lines the input buffer holds are looked at where they lie, in runs.
unsigned long long count_lines_alone(lone_count& c) {
  unsigned long long lines = 0;
  Text scratch;
  while (!at_end(kLookupChannel)) {
    lines = lines + static_cast<unsigned long long>(
                        read_usual_lines(kLookupChannel, count_wanted_line, &c));
    if (at_end(kLookupChannel)) break;
    count_wanted_line(read_line_view(kLookupChannel, scratch), &c);
    lines = lines + 1;
  }
  return lines;
}

}  // namespace

listing list_lookup_lines(listed_line_test wanted, listed_line_words words, const void* context) {
  listing l;
  open_lookup_file(l);
  list_beside_heard_file(look_tests{nullptr, wanted, words, context}, l);
  close_all();
  return l;
}

listing list_lookup_lines_alone(usual_line_test wanted, listed_line_words words,
                                const void* context) {
  listing l;
  open_lookup_file(l);
  lone_count count{wanted, context};
  l.lines = count_lines_alone(count);
  if (count.taken > 0) {
    // The lines found are read again from the same open file, so as many are found again, and
    // its lines are as many as the reading alone counted.
    read_again_from_start(kLookupChannel);
    const unsigned long long lines = l.lines;
    l.lines = 0;
    list_beside_heard_file(look_tests{wanted, nullptr, words, context, count.taken}, l);
    if (l.listed == count.taken) l.lines = lines;  // the lines after the last found too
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
