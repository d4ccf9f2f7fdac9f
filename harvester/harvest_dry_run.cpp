#include "harvest_dry_run.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "channel.h"
#include "console.h"
#include "failure.h"
#include "file_ops.h"
#include "harvest_channels.h"
#include "message_scan.h"
#include "number.h"
#include "run_lock.h"
#include "settings.h"
#include "shown_bytes.h"

namespace {

// How long ago a message changed, in words: "3 minutes ago", "40 seconds ago", "2 minutes ahead
// of the clock".
std::string age_words(long long seconds) {
  const long long ahead = seconds < 0 ? -seconds : seconds;
  const std::string unit = ahead < 60 ? " second" : " minute";
  const long long n = ahead < 60 ? ahead : ahead / 60;
  return std::to_string(n) + unit + (n == 1 ? "" : "s") +
         (seconds < 0 ? " ahead of the clock" : " ago");
}

// Why a message read gave no line, or "" when it gave some.
std::string why_nothing(const message_report& r) {
  if (!r.taken.empty()) return "";
  if (!r.unusable.empty()) return "not usable as text (" + shown(r.unusable) + ")";
  if (r.route_lines == 0 && !r.first_line) return "empty";
  if (r.route_lines == 0)
    return "no route line first (its first line: " + shown(*r.first_line) + ")";
  if (r.lf_lines == r.route_lines) return "LF-only line ends (its route line holds an LF)";
  return "every station already taken in this run";
}

void print_message(const message_report& r) {
  const std::string name = shown_name(r.name);
  for (const Text& line : r.taken) std::printf("%s: + %s\n", name.c_str(), shown(line).c_str());
  const std::string why = why_nothing(r);
  if (!why.empty()) std::printf("%s: - %s\n", name.c_str(), why.c_str());
  if (r.held_for)
    std::printf("%s: still being written (changed %s); the next run reads it again\n", name.c_str(),
                age_words(*r.held_for).c_str());
}

// Where and why the scan stopped.
std::string stop_words(const scan_result& r, float last_read) {
  switch (r.how) {
    case scan_end::missing_numbers:
      return "at " + message_file_name(r.ended_at - r.miss_limit) + " after " +
             std::to_string(static_cast<long>(r.miss_limit)) + " missing numbers" +
             (last_read != 0 ? " (the last message read: " + message_file_name(last_read) + ")"
                             : "");
    case scan_end::station_table_full:
      return "at " + message_file_name(last_read) + ", the station table full (499 stations)";
    case scan_end::message_in_use:
      return "before " + message_file_name(r.ended_at) + ", in use by another program";
    case scan_end::number_too_large:
      return "at a message number too large to count on from";
    case scan_end::last_message_number:
      break;
  }
  return "after BB65536.MSG, as message numbers end at 65536";
}

long g_lines = 0;  // the lines a run would append

void on_message(const message_report& r) {
  print_message(r);
  g_lines += static_cast<long>(r.taken.size());
}

// The number as MSGNO.FIL would hold it, without the blank before a number not negative.
std::string counter_words(float n) {
  const Text t = number_text(n);
  return t.front() == ' ' ? t.substr(1) : t;
}

}  // namespace

int dry_run_harvest() {
  at_statement(st_read_settings);
  const settings dirs = read_settings();
  at_statement(st_switch_to_messages);
  switch_to_message_directory(dirs);
  take_run_lock();
  // A harvest file a run could not append to fails here as it would; opened for appending and
  // closed without a write, it is left as it is. A missing one a run would create.
  at_statement(st_open_harvest);
  if (file_present("LOOKUP.IN")) {
    open_file("LOOKUP.IN", mode_append, kHarvestChannel);
    close_file(kHarvestChannel);
  }
  const float stored = read_stored_number();
  g_lines = 0;
  harvest_table table;
  const scan_result r = scan_messages(stored, table, on_message);
  std::printf(
      "dry run: the scan stops %s; MSGNO.FIL would hold %s, LOOKUP.IN gets %ld %s; "
      "nothing was changed\n",
      stop_words(r, r.last_read).c_str(), counter_words(r.next_number).c_str(), g_lines,
      g_lines == 1 ? "line" : "lines");
  const bool written = standard_output_written();
  if (!r.note.empty()) console_write_error_bytes(r.note.data(), r.note.size());
  release_run_lock();
  at_statement(st_switch_home);
  switch_to_home_directory(dirs);
  return written ? 0 : kOutputNotWritten;
}
