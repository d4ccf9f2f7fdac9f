#include "message_scan.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "channel.h"
#include "failure.h"
#include "file_ops.h"
#include "file_system.h"
#include "harvest_channels.h"
#include "interruption.h"
#include "name_index.h"
#include "number.h"

namespace {

constexpr float kLastMessageNumber = 65536;
constexpr float kProbeStep = 25;
// The misses in a row a scan from a stored number passes over.
constexpr float kMissLimitFromStored = 250;

// The scan's values, single precision like every number of the program.
struct scan_state {
  // The number read from MSGNO.FIL (0: none). Its message is the one a run starts at, and the
  // number the run writes back when it reads no message.
  float stored_number = 0;
  bool read_any = false;  // a line has been read from a message in this run
  float miss_limit = 0;
  float start_number = 0;
  float miss_counter = 0;
  float last_message_number = 0;
  Text name;  // the name of the message being tried, made in the same storage for each number
  Text line;  // a line that could not be handed out from the channel's buffer
  // The numbers whose message was not found since the last message opened. The channel finds
  // names in one listing of the directory, and a listing taken while the station writes
  // messages may lack a message and hold a later one: before the scan reads past these numbers,
  // it asks whether each message is there after all.
  std::vector<float> not_found;
  // The first message of the run that the station may still be writing (see
  // read_message_head): the number the run writes back, so that the next run reads it again.
  std::optional<float> unfinished;
  // How the scan ended, and the number it tried last when missing numbers ended it.
  using end = scan_end;
  end how = end::last_message_number;
  float ended_at = 0;
  Text in_use_name;                     // message_in_use: the message, as spelled on disk
  message_listener listener = nullptr;  // a dry run's
  message_report report;                // of the message being read, for the listener
};

// Makes `name` the message file name of number n, in the storage it has.
void put_message_file_name(float n, Text& name) {
  const Text number = number_text(n);
  const size_t blank = number.front() == ' ' ? 1 : 0;
  name.resize(2 + number.size() - blank + 4);
  std::memcpy(name.data(), "BB", 2);
  std::memcpy(name.data() + 2, number.data() + blank, number.size() - blank);
  std::memcpy(name.data() + name.size() - 4, ".MSG", 4);
}

// True when `f` says that another program holds the message open without sharing it (on
// Windows, a sharing or lock violation): the BBS is still at it, as with a message being written.
bool is_in_use(const Failure& f) {
  return f.number == kPermissionDenied && f.system_error == EBUSY;
}

// Whether message `name` is there, open or in use by another program; it is left closed. A
// missing message is no message; any other failure of the open ends the run.
bool message_there(const Text& name) {
  try {
    if (open_input_file(name, kMessageChannel)) return false;
  } catch (const Failure& f) {
    if (is_in_use(f)) return true;
    throw;
  }
  close_file(kMessageChannel);
  return true;
}

// Looks for a first message in steps of 25 from 1; sets the start and the miss limit.
void probe(scan_state& s, float stored_number) {
  s.miss_limit = 65536;
  s.start_number = stored_number;
  for (float p = 1; p <= kLastMessageNumber; p = p + kProbeStep) {
    at_statement(st_probe);
    // A missing message is a miss; any other failure of the open ends the run.
    put_message_file_name(p, s.name);
    if (!message_there(s.name)) continue;
    s.start_number = p - 1000;
    s.miss_limit = 1000;
    return;
  }
}

// The first number not found since the last message opened whose message is there after all;
// the list is emptied either way.
std::optional<float> first_message_there_after_all(scan_state& s) {
  if (s.not_found.empty()) return std::nullopt;
  std::vector<Text> names;
  names.reserve(s.not_found.size());
  for (float n : s.not_found) names.push_back(message_file_name(n));
  const size_t first = first_file_there(names);
  std::optional<float> found;
  if (first < names.size()) found = s.not_found[first];
  s.not_found.clear();
  return found;
}

// Ends the run when message `name`, which could not be opened for want of a file, is there as
// a symbolic link that leads nowhere (a link onto a volume not mounted, say): skipping it as a
// missing message would lose it for good.
void fail_if_a_link_to_nothing(const Text& name) {
  const name_lookup found = look_up_name(name);
  long long changed = 0;
  if (found.exists && fs.modified_time(found.spelling.c_str(), &changed) == -ENOLINK)
    fail_described(kPathFileAccessError, found.spelling, "a symbolic link that leads nowhere");
}

// How long ago the message open on kMessageChannel was changed, when that was within the last
// ten minutes (either way: a share's clock may run a few minutes ahead); nothing otherwise.
std::optional<long long> changed_lately() {
  constexpr long long kLately = 10 * 60;
  const Text name = channel_file_name(kMessageChannel);
  long long changed = 0;
  const int r = fs.modified_time(name.c_str(), &changed);
  if (r == -ENOENT) return std::nullopt;  // gone since it was opened: nothing more will come
  if (r < 0) fail_system_on(-r, name);
  const long long age = fs.clock() - changed;
  if (age < kLately && age > -kLately) return age;
  return std::nullopt;
}

// Notes a line read at the head of a message for the dry run's report.
void report_line(scan_state& s, std::string_view line, bool route) {
  if (!s.listener) return;
  if (!route && s.report.route_lines == 0 && !s.report.first_line) s.report.first_line = Text(line);
  if (route) ++s.report.route_lines;
  if (route && line.find('\n') != std::string_view::npos) ++s.report.lf_lines;
}

// Reads the route lines at the head of message m, open on kMessageChannel, and closes it.
// Returns true when the station table is full. A message whose data end inside its route lines
// (an empty one too) may be one the station is still writing: when it was changed lately, it
// is the run's unfinished message, unless an earlier one is. The stored message is never held
// so: a run starts at it because an earlier run held it already, and a message the station keeps
// changing must not hold the harvest back for ever.
bool read_message_head(scan_state& s, harvest_table& table, float m) {
  const bool may_hold = !s.unfinished && (s.stored_number == 0 || m != s.stored_number);
  for (;;) {
    at_statement(st_read_message);
    if (at_end(kMessageChannel)) {
      if (std::optional<long long> age = may_hold ? changed_lately() : std::nullopt) {
        s.unfinished = m;
        s.report.held_for = age;
      }
      break;
    }
    // A view into the channel's buffer, valid until the next read of the message.
    const std::string_view line = read_line_view(kMessageChannel, s.line);
    s.miss_counter = 0;
    s.last_message_number = m;
    s.read_any = true;
    // A route line holding an LF (one that runs over LF-only line ends) is not captured, but it
    // is a route line, so the head goes on with the next line.
    const bool route = is_route_line(line);
    report_line(s, line, route);
    if (!route) break;
    at_statement(st_capture);
    if (capture_route_line(table, line)) return true;
  }
  at_statement(st_close_message);
  close_file(kMessageChannel);
  return false;
}

// How trying one message number went.
struct visit {
  enum kind { read, missed, back, table_full, in_use } how;
  float back_to = 0;  // back: the number passed over earlier that holds a message after all
};

// A message in use by another program. The stored message the run starts at, in use still:
// the run ends with a failure that names it, so a message the BBS never lets go does not stall
// the harvest in silence. Any other: the scan stops before it.
visit message_in_use(scan_state& s, const Failure& f, float m) {
  close_file(kMessageChannel);
  if (s.stored_number != 0 && m == s.stored_number)
    fail_described(kPermissionDenied, f.subject,
                   "in use by another program, as it was at the end of the last run");
  s.in_use_name = f.subject;
  return {visit::in_use};
}

// Starts the dry run's report of the message just opened.
void start_report(scan_state& s) {
  if (!s.listener) return;
  std::vector<Text> taken = std::move(s.report.taken);  // the capture's target, its room kept
  taken.clear();
  s.report = message_report{};
  s.report.name = channel_file_name(kMessageChannel);
  s.report.taken = std::move(taken);
}

// Opens message m and reads the route lines at its head. The scan's error trap: a miss is taken,
// a message in use stops the scan, any other failure ends the run as it stands.
visit try_message(scan_state& s, harvest_table& table, float m) {
  try {
    at_statement(st_open_message);
    put_message_file_name(m, s.name);
    s.report.name.clear();
    if (int open_failure = open_input_file(s.name, kMessageChannel)) {
      if (open_failure == kFileNotFound) {
        fail_if_a_link_to_nothing(s.name);
        s.not_found.push_back(m);
      }
      return {visit::missed};
    }
    if (std::optional<float> n = first_message_there_after_all(s)) {
      close_file(kMessageChannel);
      return {visit::back, *n};
    }
    start_report(s);
    const bool full = read_message_head(s, table, m);
    if (s.listener) s.listener(s.report);
    return {full ? visit::table_full : visit::read};
  } catch (const Failure& f) {
    if (is_in_use(f)) return message_in_use(s, f, m);
    if (!is_miss(f.number)) throw;
    if (s.listener && !s.report.name.empty()) {
      s.report.unusable = f.words[0] ? f.words : failure_message(f.number);
      s.listener(s.report);
    }
    return {visit::missed};
  }
}

// Counts a miss at m; true when it is one too many in a row and ends the scan.
bool miss_ends_scan(scan_state& s, float m) {
  at_statement(st_miss);
  s.miss_counter = s.miss_counter + 1;
  if (s.miss_counter > s.miss_limit) {
    s.how = scan_state::end::missing_numbers;
    s.ended_at = m;
    return true;
  }
  close_file(kMessageChannel);
  return false;
}

// Walks the message numbers upward from the start number.
void scan(scan_state& s, harvest_table& table) {
  s.miss_counter = 0;
  for (float m = s.start_number; m <= kLastMessageNumber; m = m + 1) {
    stop_if_interrupted();  // outside the error trap: a request to stop is no miss
    const visit v = try_message(s, table, m);
    if (v.how == visit::back) {
      // Back to that number; the misses from it up to m are counted again on the way.
      s.miss_counter = s.miss_counter - (m - v.back_to);
      m = v.back_to - 1;
      continue;
    }
    if (v.how == visit::table_full) {
      s.how = scan_state::end::station_table_full;
      return;
    }
    if (v.how == visit::in_use) {
      s.how = scan_state::end::message_in_use;
      s.ended_at = m;
      return;
    }
    if (v.how == visit::missed && miss_ends_scan(s, m)) return;
    if (m + 1 == m) {  // a number too large to count on from
      s.how = scan_state::end::number_too_large;
      return;
    }
  }
}

// The number of a message file of the numbering: "BB", a whole number above 0 written without
// leading zeros, ".MSG", letter case disregarded; 0 for any other name.
double message_number_of(std::string_view name) {
  if (name.size() < 7 || !same_file_name(name.substr(0, 2), "BB") ||
      !same_file_name(name.substr(name.size() - 4), ".MSG"))
    return 0;
  const std::string_view digits = name.substr(2, name.size() - 6);
  if (digits[0] < '1' || digits[0] > '9') return 0;
  double n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n;
}

// The lowest and the highest message of the numbering in the listing, as spelled there.
struct message_span {
  long count = 0;
  double lowest = 0, highest = 0;
  Text lowest_name, highest_name;
  void add(double n, std::string_view name) {
    if (count++ == 0 || n < lowest || (n == lowest && name < lowest_name)) {
      lowest = n;
      lowest_name = name;
    }
    if (count == 1 || n > highest || (n == highest && name > highest_name)) {
      highest = n;
      highest_name = name;
    }
  }
};

// The line that tells of the message files in the listing that lie beyond where the scan ended
// for want of messages, "" when there are none: a station whose numbering jumps, or has passed
// 65536, would otherwise stop harvesting without a word.
Text unread_messages_note(const scan_state& s) {
  double beyond = kLastMessageNumber;
  Text stopped = "stopped after BB65536.MSG, as message numbers end at 65536";
  if (s.how == scan_state::end::missing_numbers) {
    beyond = s.ended_at;
    stopped = "stopped at " + message_file_name(s.ended_at - s.miss_limit) + " after " +
              std::to_string(static_cast<long>(s.miss_limit)) + " missing numbers";
  } else if (s.how != scan_state::end::last_message_number) {
    return "";
  }
  message_span unread;
  for_each_file_there([&](std::string_view name) {
    const double n = message_number_of(name);
    if (n > beyond) unread.add(n, name);
  });
  if (unread.count == 0) return "";
  return "talviren: " + stopped + "; " + unread.lowest_name +
         (unread.count == 1 ? " was not read"
                            : " and " + std::to_string(unread.count - 1) + " more were not read") +
         "\n";
}

// The line that tells of a harvest stuck below its stored number, "" when it is not: a run that
// read no message keeps the stored number, so a station that renumbered its messages below it
// would otherwise wait for ever without a word. Messages at most a miss limit below it are the
// station's last ones with the newest deleted, and the next message comes after them.
Text renumbered_note(const scan_state& s) {
  if (s.read_any || s.stored_number <= 0) return "";
  message_span below;
  bool at_or_after = false;
  for_each_file_there([&](std::string_view name) {
    const double n = message_number_of(name);
    if (n <= 0) return;
    if (n >= s.stored_number)
      at_or_after = true;
    else
      below.add(n, name);
  });
  if (at_or_after || below.count == 0 || below.highest + kMissLimitFromStored >= s.stored_number)
    return "";
  const Text which = below.count == 1 ? below.lowest_name + " is"
                                      : below.lowest_name + " to " + below.highest_name + " are";
  return "talviren: no message at or after " + message_file_name(s.stored_number) + ", but " +
         which + " below it: renumbered? delete MSGNO.FIL to read from the first\n";
}

}  // namespace

Text message_file_name(float n) {
  Text name;
  put_message_file_name(n, name);
  return name;
}

bool is_miss(int failure_number) {
  switch (failure_number) {
    case kFileNotFound:
    case kPathNotFound:
    case kOutOfStringSpace:
    case kIllegalFunctionCall:
    case kOverflow:
    case kInputPastEndOfFile:
      return true;
  }
  return false;
}

scan_result scan_messages(float stored_number, harvest_table& table, message_listener listener) {
  scan_state s;
  s.stored_number = stored_number;
  s.listener = listener;
  if (listener) table.taken = &s.report.taken;
  if (stored_number == 0) {
    probe(s, stored_number);
  } else {
    s.miss_limit = kMissLimitFromStored;
    s.start_number = stored_number;
  }
  scan(s, table);
  // A run that read no message keeps the stored number: writing 0 would make the next run probe
  // from the first message and harvest the whole station again.
  // A message in use is read again by the next run, as one still being written is.
  float next = s.read_any ? s.last_message_number : stored_number;
  if (s.how == scan_state::end::message_in_use) next = s.ended_at;
  if (s.unfinished) next = *s.unfinished;
  Text note = unread_messages_note(s);
  if (s.how == scan_state::end::message_in_use)
    note = "talviren: " + s.in_use_name +
           ": in use by another program; the run stopped before it, and the next run starts "
           "there\n";
  if (s.how == scan_state::end::station_table_full)
    note = "talviren: " + std::to_string(kHarvestTableFull) + " stations harvested, stopped at " +
           message_file_name(s.last_message_number) + "; the next run goes on from there\n";
  if (note.empty()) note = renumbered_note(s);
  table.taken = nullptr;
  return {next, note, s.how, s.ended_at, s.miss_limit, s.last_message_number};
}

float read_stored_number() {
  at_statement(st_read_counter);
  if (!file_present("MSGNO.FIL")) return 0;
  float stored = 0;
  open_file("MSGNO.FIL", mode_input, kCounterChannel);
  if (!at_end(kCounterChannel)) stored = read_number(kCounterChannel);
  close_file(kCounterChannel);
  return stored;
}
