#include "lookup_sort.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "channel.h"
#include "failure.h"
#include "file_ops.h"
#include "heard_file.h"
#include "interruption.h"
#include "lookup_record.h"
#include "missing_lookup_file.h"
#include "name_index.h"
#include "report_words.h"
#include "rotation.h"
#include "run_files.h"
#include "run_lock.h"
#include "settings.h"
#include "text.h"
#include "update_channels.h"

namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// A line of the lookup file, and its number as an editor counts lines.
struct numbered_line {
  std::string_view text;
  long number;
};

// The lookup file as the sort read it.
struct read_file {
  std::string name;  // as spelled on disk
  std::string bytes;
  bool utf16 = false;
  std::vector<numbered_line> records;  // in the file's order
  std::vector<std::string> problems;   // "<line number>: <what>", each keeping it from a sort
  long empty_lines = 0;
  bool byte_order_mark = false;
  bool line_ends_changed = false;  // a line end other than CR LF, or a last line without one
  bool end_mark = false;           // a Ctrl-Z ended the data
};

// A UTF-16 byte-order mark, or the NUL byte that UTF-16 puts beside the first character.
bool is_utf16(std::string_view b) {
  if (b.size() < 2) return false;
  const auto first = static_cast<unsigned char>(b[0]), second = static_cast<unsigned char>(b[1]);
  return (first == 0xFF && second == 0xFE) || (first == 0xFE && second == 0xFF) || first == 0 ||
         second == 0;
}

// What keeps `line` from being a lookup record; "" for a record.
std::string line_problem(std::string_view line) {
  if (line.size() > static_cast<size_t>(kTextLimit)) return "longer than 32767 bytes";
  if (line.find('\0') != std::string_view::npos) return "holds a NUL byte";
  return record_layout_problem(line);
}

void take_line(read_file& f, std::string_view line, long number) {
  if (line.empty()) {
    f.empty_lines = f.empty_lines + 1;
    return;
  }
  if (std::string problem = line_problem(line); !problem.empty())
    f.problems.push_back(std::to_string(number) + ": " + problem);
  else
    f.records.push_back({line, number});
}

// Splits `data` into lines at CR LF, CR and LF, and returns the number the next line would have.
long split_lines(read_file& f, std::string_view data) {
  long number = 0;
  size_t at = 0;
  while (at < data.size()) {
    const size_t end = data.find_first_of("\r\n", at);
    number = number + 1;
    take_line(f, data.substr(at, end == std::string_view::npos ? data.npos : end - at), number);
    if (end == std::string_view::npos) {
      f.line_ends_changed = true;
      return number;
    }
    const bool cr_lf = data[end] == '\r' && end + 1 < data.size() && data[end + 1] == '\n';
    if (!cr_lf) f.line_ends_changed = true;
    at = end + (cr_lf ? 2 : 1);
  }
  return number + 1;
}

// Reads "HLOOKUP.BB" and splits it into lines.
read_file read_lookup_file() {
  read_file f;
  f.name = look_up_name("HLOOKUP.BB").spelling;
  try {
    f.bytes = read_whole_file("HLOOKUP.BB");
  } catch (const Failure& failure) {
    if (failure.number == kFileNotFound) fail_lookup_file_missing(failure);
    throw;
  }
  std::string_view data = f.bytes;
  f.utf16 = is_utf16(data);
  if (f.utf16) return f;
  f.byte_order_mark = data.starts_with(kUtf8ByteOrderMark);
  if (f.byte_order_mark) data.remove_prefix(kUtf8ByteOrderMark.size());
  const size_t mark = std::min(data.find('\x1a'), data.size());
  const std::string_view after = data.substr(mark);
  f.end_mark = !after.empty();
  const long mark_line = split_lines(f, data.substr(0, mark));
  if (after.find_first_not_of("\r\n\x1a") != std::string_view::npos) {
    const auto bytes_after = static_cast<uint64_t>(
        std::count_if(after.begin(), after.end(), [](char c) { return c != '\x1a'; }));
    // The Ctrl-Z stands in the last line when that line had no line end.
    const bool within_line = mark > 0 && data[mark - 1] != '\r' && data[mark - 1] != '\n';
    f.problems.push_back(std::to_string(within_line ? mark_line - 1 : mark_line) +
                         ": a Ctrl-Z before the end of the file, with " +
                         counted(bytes_after, "byte", "bytes") + " after it");
  }
  return f;
}

// The records in the lookup file's order, each call once.
struct sorted_file {
  struct dropped_line {
    numbered_line line;
    long kept_number;  // the line of its call that is kept
  };
  std::vector<numbered_line> kept;
  std::vector<dropped_line> dropped;  // in the file's order
  size_t moved = 0;
};

// How many of `lines` can stay where they are while the others move: the longest run of them,
// not necessarily next to each other, whose numbers rise.
size_t lines_in_place(const std::vector<numbered_line>& lines) {
  std::vector<long> tails;  // tails[k]: the lowest last number of such a run of k + 1 lines
  for (const numbered_line& l : lines) {
    auto at = std::lower_bound(tails.begin(), tails.end(), l.number);
    if (at == tails.end())
      tails.push_back(l.number);
    else
      *at = l.number;
  }
  return tails.size();
}

// A stable sort keeps the lines of one call in the file's order, so the one kept is the first,
// the one a BBS meets first in the file as it was.
sorted_file sort_records(const std::vector<numbered_line>& records) {
  std::vector<numbered_line> order = records;
  std::stable_sort(order.begin(), order.end(), [](const numbered_line& a, const numbered_line& b) {
    return orders_before(a.text, b.text);
  });
  sorted_file s;
  for (const numbered_line& line : order) {
    if (!s.kept.empty() && !orders_before(s.kept.back().text, line.text))
      s.dropped.push_back({line, s.kept.back().number});
    else
      s.kept.push_back(line);
  }
  std::sort(s.dropped.begin(), s.dropped.end(),
            [](const auto& a, const auto& b) { return a.line.number < b.line.number; });
  s.moved = s.kept.size() - lines_in_place(s.kept);
  return s;
}

std::string lines_of(const sorted_file& s) {
  std::string bytes;
  for (const numbered_line& line : s.kept) bytes.append(line.text).append("\r\n");
  return bytes;
}

// Writes the new lookup file, brings it to stable storage and puts it in the place of the old.
void put_sorted_file_in_place(const sorted_file& s) {
  const run_files files;
  bool replaced = false;
  try {
    prepare_lookup_file_replacement(files);
    open_file(files.new_lookup, mode_output, kNewLookupChannel);
    for (const numbered_line& line : s.kept) write_line(kNewLookupChannel, line.text);
    sync_file(kNewLookupChannel);
    close_file(kNewLookupChannel);
    stop_if_interrupted();
    put_new_lookup_file_in_place(files, replaced, false);
  } catch (...) {
    // Cleans up and rethrows: a new lookup file that did not take its place goes.
    abandon_channel(kNewLookupChannel);
    if (!replaced) discard_new_lookup_file(files);
    throw;
  }
}

std::string sorted_words(const read_file& f, const sorted_file& s) {
  std::string words = f.name + " sorted: " + counted(f.records.size(), "line", "lines") + ", " +
                      std::to_string(s.moved) + " moved, " +
                      counted(s.dropped.size(), "repeated line", "repeated lines") + " dropped";
  if (f.empty_lines > 0)
    words += ", " + counted(static_cast<uint64_t>(f.empty_lines), "empty line", "empty lines") +
             " dropped";
  if (f.line_ends_changed) words += ", line ends made CR LF";
  if (f.byte_order_mark) words += ", byte-order mark dropped";
  if (f.end_mark) words += ", Ctrl-Z end mark dropped";
  return words + "; " + look_up_name("HLOOKUP.OLD").spelling + " is the file before";
}

int refuse(const read_file& f) {
  if (f.utf16) {
    std::printf(
        "%s not sorted: it is UTF-16 text; save it as ANSI or UTF-8 and sort again; "
        "nothing was changed\n",
        f.name.c_str());
    return kSortRefused;
  }
  for (const std::string& problem : f.problems)
    std::printf("%s:%s\n", f.name.c_str(), problem.c_str());
  std::printf("%s not sorted: %s (above); nothing was changed\n", f.name.c_str(),
              counted(f.problems.size(), "problem", "problems").c_str());
  return kSortRefused;
}

void sort_and_put_in_place(const read_file& f) {
  const sorted_file s = sort_records(f.records);
  if (s.kept.empty()) {
    std::printf("%s: no lookup record: nothing to do\n", f.name.c_str());
    return;
  }
  if (lines_of(s) == f.bytes) {
    std::printf("%s: %s, in order: nothing to do\n", f.name.c_str(),
                counted(s.kept.size(), "line", "lines").c_str());
    return;
  }
  put_sorted_file_in_place(s);
  // The heard file follows the lines to their new places.
  renew_heard_file(heard_news{}, true);
  for (const sorted_file::dropped_line& d : s.dropped)
    std::printf("- %s  (repeats the call of line %ld)\n", shown(d.line.text).c_str(),
                d.kept_number);
  std::printf("%s\n", sorted_words(f, s).c_str());
}

}  // namespace

int sort_lookup_file() {
  const settings dirs = read_settings();
  switch_to_message_directory(dirs);
  take_run_lock();
  const read_file f = read_lookup_file();
  int status = 0;
  if (f.utf16 || !f.problems.empty())
    status = refuse(f);
  else
    sort_and_put_in_place(f);
  release_run_lock();
  return standard_output_written() ? status : kOutputNotWritten;
}
