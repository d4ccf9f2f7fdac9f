#include "lookup_check.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "channel.h"
#include "failure.h"
#include "heard_report.h"
#include "lookup_record.h"
#include "missing_lookup_file.h"
#include "name_index.h"
#include "report_words.h"
#include "settings.h"
#include "update_channels.h"

namespace {

struct check {
  std::string name;  // the lookup file's name as spelled on disk
  uint64_t lines = 0;
  uint64_t problems = 0;
  bool sortable = false;  // a line out of order or a repeated call: what --sort puts right
};

void report(check& c, uint64_t line, const std::string& what) {
  std::printf("%s:%" PRIu64 ": %s\n", shown_name(c.name).c_str(), line, what.c_str());
  c.problems = c.problems + 1;
}

// An empty lookup file beside a backup that holds records, which a run refuses: a problem, in a
// run's words, "HLOOKUP.BB: empty, while HLOOKUP.OLD is the last lookup file: cp ...".
void check_empty_file_beside_backup(check& c) {
  try {
    refuse_empty_lookup_file_beside_backup();
  } catch (const Failure& refused) {
    if (refused.number != kInputPastEndOfFile) throw;
    std::printf("%s: %s\n", shown_name(c.name).c_str(), shown(refused.words).c_str());
    c.problems = c.problems + 1;
  }
}

// A key or a call for a report, in double quotes, with control bytes shown as <XX>.
std::string quoted(std::string_view t) {
  return "\"" + shown(t) + "\"";
}

// The ordering key whose ordering_key_number is `number`.
std::string ordering_key_of_number(uint64_t number) {
  std::string key;
  for (int shift = 27; shift >= 0 && ((number >> shift) & 511) != 0; shift -= 9)
    key += static_cast<char>(((number >> shift) & 511) - 1);
  return key;
}

// The problem of `line`, whose ordering key orders before `previous_key` of line `previous_line`.
lookup_problem out_of_order(std::string_view line, uint64_t previous_key, uint64_t previous_line) {
  return {"out of order: its ordering key " + quoted(text_mid_view(line, 3, 4)) +
              " orders before " + quoted(ordering_key_of_number(previous_key)) + " of line " +
              std::to_string(previous_line),
          true};
}

// The problem of `line`, which repeats the call of line `first`.
lookup_problem repeated_call(std::string_view line, uint64_t first) {
  return {"repeats the call " + quoted(call_field_of(line)) + " of line " + std::to_string(first),
          true};
}

// Repeated calls, in constant memory. A call is its whole call field (call_field_of), as the merge
// compares calls. Characters 3 to 6, the ordering key, are part of it, so in a file in order every
// line of one call stands in the one stretch of lines that share its key; within a stretch a call
// is told apart by its first two characters and its seventh call character. The first line of
// every call of the stretch is held in two tables: for six-character call fields one entry for
// each pair of first characters (65536), for the wide ones a table of 65536 slots found by a hash
// of the three characters. An entry counts only when it lies in the current stretch, so nothing
// is cleared when the next one begins. A stretch of more wide call fields than that table holds
// (no lookup file has so many calls of one key) is not looked through for repeats of the later
// ones. A file out of order can hold a call again in another stretch; that repeat is not found,
// but the lines out of order are reported, and once the file is in order a check finds every
// repeat.
struct repeat_table {
  static constexpr size_t kWideSlots = 65536;
  struct wide_call {
    uint32_t call = 0;  // first, second and seventh character
    uint64_t line = 0;  // its first line; 0 for a slot never used
  };
  std::vector<uint64_t> first_line = std::vector<uint64_t>(65536, 0);
  std::vector<wide_call> wide = std::vector<wide_call>(kWideSlots);
  uint64_t stretch_start = 0;  // the first line of the current stretch
  uint64_t wide_stretch = 0;   // the stretch whose wide calls wide_count counts
  size_t wide_count = 0;

  // The line before `line` (number `number`, at least 6 characters) holding its call in the
  // stretch, or 0 when it is the first.
  uint64_t earlier_line_of_call(std::string_view line, uint64_t number) {
    const uint32_t pair = static_cast<uint32_t>(static_cast<unsigned char>(line[0]) << 8 |
                                                static_cast<unsigned char>(line[1]));
    const char seventh = seventh_call_character(line);
    if (seventh == ' ') {
      uint64_t& first = first_line[pair];
      if (first >= stretch_start) return first;  // stretch_start is 1 or more
      first = number;
      return 0;
    }
    if (wide_stretch != stretch_start) {
      wide_stretch = stretch_start;
      wide_count = 0;
    }
    const uint32_t call = pair << 8 | static_cast<unsigned char>(seventh);
    // Slots of earlier stretches count as free; one slot always stays free, so a search ends.
    for (size_t i = (call * 2654435761u) >> 16;; i = (i + 1) % kWideSlots) {
      wide_call& slot = wide[i];
      if (slot.line < stretch_start) {
        if (wide_count + 1 < kWideSlots) {
          slot = {call, number};
          wide_count = wide_count + 1;
        }
        return 0;
      }
      if (slot.call == call) return slot.line;
    }
  }
};

// The check's reading of the lookup file: the lines looked at, and the problems of the last.
struct check_reading {
  check& c;
  lookup_line_check lines;
  std::vector<lookup_problem> problems;
};

// Reports the problems look_at (or look_at_usual) found of the last line.
void report_problems(check_reading& r) {
  for (const lookup_problem& problem : r.problems) {
    r.c.sortable = r.c.sortable || problem.sortable;
    report(r.c, r.c.lines, problem.what);
  }
  r.problems.clear();
}

// Looks at the next line, a usual one (read_usual_lines); `context` is the reading.
bool look_at_usual_line(std::string_view line, const void* context) {
  check_reading& r = *const_cast<check_reading*>(static_cast<const check_reading*>(context));
  r.c.lines = r.c.lines + 1;
  r.lines.look_at_usual(r.c.lines, line, r.problems);
  if (!r.problems.empty()) report_problems(r);
  return true;
}

// Reads the open lookup file to its end and reports what it finds.
void check_lines(check& c) {
  check_reading r{c, {}, {}};
  Text scratch;
  long nul_bytes = 0;
  while (!at_end(kLookupChannel)) {
    // Most lines are usual ones, looked at in runs where they lie in the input buffer.
    read_usual_lines(kLookupChannel, look_at_usual_line, &r);
    if (at_end(kLookupChannel)) break;
    std::string_view line;
    try {
      line = read_line_view(kLookupChannel, scratch);
    } catch (const Failure& failure) {
      if (failure.number != kOutOfStringSpace) throw;
      c.lines = c.lines + 1;
      report(c, c.lines,
             "longer than 32767 bytes: a run fails here with \"Out of string space\"; checked "
             "no further");
      return;
    }
    c.lines = c.lines + 1;
    const long nul_now = nul_bytes_dropped(kLookupChannel);
    r.lines.look_at(c.lines, line, nul_now != nul_bytes, r.problems);
    nul_bytes = nul_now;
    report_problems(r);
  }

  const data_end end = data_end_of(kLookupChannel);
  if (data_after_end_mark(end))
    report(c, end.within_line ? c.lines : c.lines + 1,
           "a Ctrl-Z before the end of the file, with " +
               counted(static_cast<uint64_t>(end.bytes_after), "byte", "bytes") +
               " after it: a run fails here with \"Bad file mode\"");
}

// The line a run writes on standard error for `failure`; for a missing lookup file with what to
// do about it (missing_lookup_file.h).
void write_run_line(const Failure& failure, bool missing_lookup_file) {
  char line[kLongestFailureLine];
  if (!missing_lookup_file) {
    std::fwrite(line, 1, format_failure_line(line, sizeof line, failure, "morskale"), stderr);
    return;
  }
  try {
    fail_lookup_file_missing(failure);
  } catch (const Failure& with_words) {
    std::fwrite(line, 1, format_failure_line(line, sizeof line, with_words, "morskale"), stderr);
  }
}

}  // namespace

struct lookup_line_check::state {
  repeat_table repeats;
  bool keyed_before = false;  // a line with a key has been looked at
  uint64_t previous_line = 0;
  uint64_t previous_key = 0;  // the ordering_key_number of that line
};

lookup_line_check::lookup_line_check() : s_(std::make_unique<state>()) {}
lookup_line_check::~lookup_line_check() = default;

uint64_t lookup_line_check::look(uint64_t number, std::string_view line, bool held_nul,
                                 bool may_hold_lf, std::vector<lookup_problem>& problems) {
  if (may_hold_lf && line.find('\n') != std::string_view::npos) {
    problems.push_back(
        {"holds an LF (LF-only line ends?): a run fails here with \"Bad file mode\"", false});
    return lookup_order_key(line);  // no key a run would place records by
  }
  if (held_nul)
    problems.push_back({"holds a NUL byte, which a run drops", false});
  else if (line.empty())
    problems.push_back({"empty line", false});
  else if (record_layout_fault_of(line).column != 0)
    problems.push_back({record_layout_problem(line), false});
  if (line.empty()) return lookup_order_key(line);  // no key either

  state& s = *s_;
  const uint64_t order = lookup_order_key(line);
  const uint64_t key = order >> 26;  // ordering_key_number(line)
  if (s.keyed_before && key < s.previous_key)
    problems.push_back(out_of_order(line, s.previous_key, s.previous_line));
  if (!s.keyed_before || key != s.previous_key) s.repeats.stretch_start = number;
  if (line.size() >= 6) {
    if (uint64_t first = s.repeats.earlier_line_of_call(line, number))
      problems.push_back(repeated_call(line, first));
  }
  s.keyed_before = true;
  s.previous_line = number;
  s.previous_key = key;
  return order;
}

int check_lookup_file() {
  std::string reading = "MORSKALE.INI";  // the file (or directory) a failure is on
  bool switching = false;                // at the switch, whose failure names its own directory
  check c;
  record_scope records = record_scope::usa;
  try {
    const settings dirs = read_settings(true);
    records = dirs.records;
    reading = dirs.message_directory;
    switching = true;
    switch_to_message_directory(dirs);
    switching = false;
    reading = "HLOOKUP.BB";
    c.name = reading = look_up_name(reading).spelling;
    open_file("HLOOKUP.BB", mode_input, kLookupChannel);
    check_lines(c);
    close_file(kLookupChannel);
    // Only a file of empty lines can be one a run takes for empty.
    if (c.problems >= c.lines) check_empty_file_beside_backup(c);
  } catch (const Failure& failure) {
    abandon_channel(kLookupChannel);
    std::fflush(stdout);
    // Entering the message directory, and a missing lookup file, get a run's own line: the
    // directory as MORSKALE.INI gives it; the file in the system's words, with what to do.
    const bool missing = failure.number == kFileNotFound && !c.name.empty() && reading == c.name;
    if (switching || missing) {
      write_run_line(failure, missing);
      return kCheckUnreadable;
    }
    std::fprintf(stderr, "morskale: %s: %s\n", shown_name(reading).c_str(),
                 failure_message(failure.number));
    return kCheckUnreadable;
  }
  std::printf("%s\n", record_scope_line(records));
  std::printf("%s: %s, %s%s\n", shown_name(c.name).c_str(),
              counted(c.lines, "line", "lines").c_str(),
              counted(c.problems, "problem", "problems").c_str(),
              c.sortable ? " (morskale --sort puts the order and repeated calls right)" : "");
  print_heard_file_note();
  if (!standard_output_written()) return kOutputNotWritten;
  return c.problems == 0 ? kCheckClean : kCheckProblems;
}
