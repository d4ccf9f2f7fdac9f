#include "lookup_prune.h"

#include <cstdio>
#include <string>
#include <vector>

#include "channel.h"
#include "console.h"
#include "file_end.h"
#include "file_ops.h"
#include "heard_file.h"
#include "interruption.h"
#include "lookup_find.h"
#include "lookup_listing.h"
#include "lookup_record.h"
#include "missing_lookup_file.h"
#include "name_index.h"
#include "report_words.h"
#include "rotation.h"
#include "run_files.h"
#include "run_lock.h"
#include "settings.h"
#include "shown_bytes.h"
#include "update_channels.h"

namespace {

constexpr long kFewestDays = 30;
constexpr size_t kMostDigits = 5;
const char kPrunedLog[] = "PRUNED.IN";
const char kPrunedLogRewrite[] = "PRUNED.TMP";

// The number of days `argument` gives, or -1 when it is not a whole number of 30 or more.
long days_of(const char* argument) {
  const std::string_view a(argument);
  if (a.empty() || a.size() > kMostDigits) return -1;
  long days = 0;
  for (char c : a) {
    if (c < '0' || c > '9') return -1;
    days = days * 10 + (c - '0');
  }
  return days >= kFewestDays ? days : -1;
}

int refuse_days(const char* option, const char* argument) {
  std::fprintf(stderr, "morskale: %s: DAYS must be a whole number of days, 30 or more: \"%s\"\n",
               option, shown(argument).c_str());
  return 2;
}

// The last day a record counts as heard in the window, and whether `entry` is before it.
struct quiet_since {
  heard_day oldest_heard;  // today - DAYS
  long days;
};

bool not_heard(const std::optional<heard_entry>& entry, const quiet_since& q) {
  return entry && entry->last < q.oldest_heard;
}

bool stale_wanted(const listed_line& l, const void* context) {
  return not_heard(l.entry, *static_cast<const quiet_since*>(context));
}

std::string stale_words(const listed_line& l, const void*) {
  return "  last heard " + date_text(l.entry->last) + (l.entry->keep ? ", keep" : "");
}

// Says that a heard file that cannot be used gives no record a day it was last heard.
void say_every_record_heard_today(const heard_file_look& look) {
  console_say(std::string(kHeardFileName) + ": " + shown(look.why) +
              "; every record counts as heard today");
}

// A line removed, and the day it was last heard.
struct pruned_line {
  std::string line;
  heard_day last;
};

// What a prune's reading came to.
struct prune_plan {
  std::string name;  // the lookup file's name as spelled on disk
  long long kept_records = 0;
  long long lines = 0;
  std::vector<pruned_line> pruned;
};

// Reads the lookup file and the heard file once, writing the lines and entries kept to the new
// files, and keeps the lines removed.
void write_kept_lines(prune_plan& plan, const quiet_since& q, heard_entries& entries,
                      heard_day today) {
  Text scratch;
  const heard_news no_news;
  while (!at_end(kLookupChannel)) {
    stop_if_interrupted();
    const std::string_view line = read_line_view(kLookupChannel, scratch);
    plan.lines = plan.lines + 1;
    refuse_lf_line(line, kLookupChannel);
    const std::string call = heard_call_of(line);
    const std::optional<heard_entry> entry = call.empty() ? std::nullopt : entries.entry_for(call);
    if (not_heard(entry, q) && !entry->keep) {
      plan.pruned.push_back({std::string(line), entry->last});
      continue;
    }
    write_line(kNewLookupChannel, line);
    if (call.empty()) continue;
    plan.kept_records = plan.kept_records + 1;
    write_line(kNewHeardChannel, heard_line(renewed_entry(call, entry, no_news, today)));
  }
  if (const data_end end = data_end_of(kLookupChannel); data_after_end_mark(end))
    fail_on_data_after_end_mark(kLookupChannel, end, static_cast<long>(plan.lines));
}

void open_prune_files(const run_files& files) {
  try {
    open_file("HLOOKUP.BB", mode_input, kLookupChannel);
  } catch (const Failure& failure) {
    if (failure.number == kFileNotFound) fail_lookup_file_missing(failure);
    throw;
  }
  open_file(files.new_lookup, mode_output, kNewLookupChannel);
  open_file(kNewHeardFileName, mode_output, kNewHeardChannel);
}

// Appends the lines removed to "PRUNED.IN" and brings it to stable storage.
void log_pruned_lines(const prune_plan& plan) {
  open_file(kPrunedLog, mode_append, kPrunedChannel);
  for (const pruned_line& p : plan.pruned) write_line(kPrunedChannel, p.line);
  sync_file(kPrunedChannel);
  close_file(kPrunedChannel);
}

void print_pruned(const prune_plan& plan, const quiet_since& q) {
  for (const pruned_line& p : plan.pruned)
    std::printf("- %s  (last heard %s)\n", shown(p.line).c_str(), date_text(p.last).c_str());
  std::printf("%s pruned: %s not heard in %ld days removed to %s, %s kept; %s is the file before\n",
              shown_name(plan.name).c_str(),
              counted(plan.pruned.size(), "record", "records", true).c_str(), q.days,
              shown_name(look_up_name(kPrunedLog).spelling).c_str(),
              grouped(static_cast<uint64_t>(plan.kept_records)).c_str(),
              shown_name(look_up_name("HLOOKUP.OLD").spelling).c_str());
}

// A prune that would remove nothing, or every record: its new files go, it says so, and it
// returns its exit status (0 for nothing to prune, 1 for a file it would empty).
int end_prune_unmade(const run_files& files, const prune_plan& plan, const quiet_since& q) {
  abandon_all_channels();
  remove_file_if_present(files.new_lookup);
  remove_file_if_present(kNewHeardFileName);
  if (plan.pruned.empty()) {
    std::printf("%s: %s, none unheard in %ld days: nothing to prune\n",
                shown_name(plan.name).c_str(),
                counted(static_cast<uint64_t>(plan.lines), "line", "lines", true).c_str(), q.days);
    return 0;
  }
  std::printf(
      "%s not pruned: no record heard in %ld days, and it would be empty; nothing was "
      "changed\n",
      shown_name(plan.name).c_str(), q.days);
  return 1;
}

// After a failed prune: until the new lookup file is in place, the removed lines go from the log
// again, and the new files go.
void undo_prune(const run_files& files, bool replaced,
                const std::optional<kept_file_end>& log_before) {
  abandon_all_channels();
  if (!replaced) {
    if (log_before) {
      try {
        put_back_file_end(kPrunedLog, *log_before, kPrunedLogRewrite);
      } catch (...) {
        // The prune has failed already; the log may keep the lines of a prune not made.
      }
    }
    discard_new_lookup_file(files);
  }
  discard_new_heard_file();
}

// The prune from its reading to the new files in place; returns its exit status.
int prune_and_put_in_place(const quiet_since& q) {
  const run_files files;
  prune_plan plan;
  plan.name = look_up_name("HLOOKUP.BB").spelling;
  const heard_file_look look = look_at_heard_file();
  if (!look.usable) say_every_record_heard_today(look);
  bool replaced = false;
  std::optional<kept_file_end> log_before;
  try {
    prepare_lookup_file_replacement(files);
    heard_entries entries(look, false);
    open_prune_files(files);
    write_kept_lines(plan, q, entries, run_day());
    if (plan.pruned.empty() || plan.kept_records == 0) return end_prune_unmade(files, plan, q);
    sync_file(kNewLookupChannel);
    sync_file(kNewHeardChannel);
    close_all();
    log_before = keep_file_end(kPrunedLog);
    log_pruned_lines(plan);
    stop_if_interrupted();
    put_new_lookup_file_in_place(files, replaced, false);
  } catch (...) {
    // Cleans up and rethrows.
    undo_prune(files, replaced, log_before);
    throw;
  }
  put_new_heard_file_in_place();
  print_pruned(plan, q);
  return 0;
}

}  // namespace

int list_stale_records(const char* days_argument) {
  const long days = days_of(days_argument);
  if (days < 0) return refuse_days("--stale", days_argument);
  const quiet_since q{run_day() - days, days};
  listing l;
  try {
    l = list_lookup_lines(stale_wanted, stale_words, &q);
  } catch (const Failure& failure) {
    return report_unreadable(failure);
  }
  if (!l.heard.usable) say_every_record_heard_today(l.heard);
  std::printf("%s: %s, %s not heard in %ld days\n", shown_name(l.name).c_str(),
              counted(l.lines, "line", "lines", true).c_str(), grouped(l.listed).c_str(), days);
  if (!standard_output_written()) return kOutputNotWritten;
  return l.listed > 0 ? 0 : kNothingListed;
}

int prune_lookup_file(const char* days_argument) {
  const long days = days_of(days_argument);
  if (days < 0) return refuse_days("--prune", days_argument);
  const settings dirs = read_settings();
  switch_to_message_directory(dirs);
  take_run_lock();
  const int status = prune_and_put_in_place(quiet_since{run_day() - days, days});
  release_run_lock();
  return standard_output_written() ? status : kOutputNotWritten;
}
