#include "morskale.h"

#include <cstdio>
#include <optional>
#include <string>
#include <unordered_set>

#include "channel.h"
#include "console.h"
#include "dry_run.h"
#include "failure.h"
#include "file_end.h"
#include "file_system.h"
#include "frame.h"
#include "harvest_intake.h"
#include "heard_file.h"
#include "heard_report.h"
#include "interruption.h"
#include "lookup_check.h"
#include "lookup_find.h"
#include "lookup_merge.h"
#include "lookup_prune.h"
#include "lookup_sort.h"
#include "missing_lookup_file.h"
#include "report_words.h"
#include "rotation.h"
#include "run_lock.h"
#include "settings.h"
#include "unread_lines.h"
#include "update_channels.h"

namespace {

// Statement numbers; the report's address names them.
enum statement : int {
  st_read_settings = 10,
  st_switch_to_messages = 20,
  st_check_lookup_files = 25,
  st_take_in_harvest = 30,
  st_order = 40,
  st_merge = 50,
  st_rotate = 60,
  st_switch_home = 70,
};

// The usage text, in two pieces around the words for where the dry run's scratch files go.
const char kUsageBeforeScratch[] =
    "usage: morskale [--help | --version | --check | --dry-run | --sort | --find WHAT | --stale "
    "DAYS | --prune DAYS]\n"
    "\n"
    "Merges the route lines that talviren harvested into the station's lookup file.\n"
    "Run without arguments from the directory that holds MORSKALE.INI; its first line names\n"
    "the message directory, its second the home directory. A line RECORDS=WORLD below them\n"
    "makes records for stations of every country, not for those in the USA alone.\n"
    "\n"
    "In the message directory it reads LOOKUP.IN, merges its usable lines into HLOOKUP.BB\n"
    "(through HLOOKUP.NEW, keeping the previous file as HLOOKUP.OLD), appends every added or\n"
    "changed record to NEWADR.IN, and removes the harvest it has used. Beside HLOOKUP.BB it\n"
    "keeps HEARD.DAT, when each call was first and last heard, by its route lines' dates (a\n"
    "line \"<call> <first> <last>\", \"keep\" after it marks a call --prune never removes).\n"
    "\n"
    "--find WHAT lists the lines of HLOOKUP.BB holding a call (w6abc), a pattern of calls\n"
    "(W6*, ?6ABC) or an area (.#SOCAL, .CA: a whole element of the address), with the dates\n"
    "the call was first and last heard, then a summary; exit status 0 when found, 1 when not.\n"
    "\n"
    "--stale DAYS lists the records not heard in the last DAYS days (30 or more) with the day\n"
    "they were last heard; 0 when any, 1 when none. --prune DAYS removes them from HLOOKUP.BB\n"
    "(under the run lock, through HLOOKUP.NEW; HLOOKUP.OLD is then the file before) and from\n"
    "HEARD.DAT, prints each line removed and appends it to PRUNED.IN; it never removes a call\n"
    "marked keep and refuses to empty HLOOKUP.BB (exit status 1). A record HEARD.DAT does not\n"
    "know counts as heard today.\n"
    "\n"
    "--check reads HLOOKUP.BB as a run would find it and changes nothing: it prints one line\n"
    "per problem (a line out of order, a call on more than one line, a line that is not a\n"
    "lookup record), then a summary; exit status 0 without a problem, 1 with any, 2 when the\n"
    "file cannot be read.\n"
    "\n"
    "--sort rewrites HLOOKUP.BB in the lookup file's order with each call once, under the run\n"
    "lock and through HLOOKUP.NEW (HLOOKUP.OLD is then the file before): it keeps a call's\n"
    "first line and prints \"- <line>  (repeats the call of line N)\" for each other, then a\n"
    "summary. It drops a UTF-8 byte-order mark and empty lines and takes LF or CR line ends;\n"
    "it refuses UTF-16 and lines that are not lookup records, changing nothing. Exit status 0\n"
    "when sorted or in order already, 1 when refused, 2 when a file cannot be read or written.\n"
    "\n"
    "--dry-run does what a run does up to the rotation, on the station's files and under its\n"
    "run lock, but writes nothing there: it prints each record a run would append to\n"
    "NEWADR.IN, \"+ <record>\" for a new call and \"~ <record>  (was: <line>)\" for one put in\n"
    "place of a line, then \"- <line>  (<why>)\" for each harvest line that gives no record,\n"
    "then a summary line; exit status 0, or 1 with the error report where a run would fail,\n"
    "2 when its own scratch files (under ";
// After the words for where the system keeps temporary files (scratch_directory_words).
const char kUsageAfterScratch[] =
    ") cannot be written.\n"
    "\n"
    "A failed run prints its error report on standard output, then one line on standard error\n"
    "naming the file it failed on in the system's words, such as\n"
    "  morskale: HLOOKUP.BB: No such file or directory\n"
    "\n"
    "Exit status: 0 after a normal run, 1 after an error report, 2 for a bad argument.\n";

// Reads the settings, enters the message directory and takes its run lock: how every run of the
// updater, a dry one too, begins.
settings enter_message_directory() {
  at_statement(st_read_settings);
  settings dirs = read_settings(true);
  at_statement(st_switch_to_messages);
  switch_to_message_directory(dirs);
  take_run_lock();
  return dirs;
}

// What the intake and the merge came to.
struct merge_outcome {
  intake_table table;
  intake_counts intake;
  merge_counts merge;
  // The log as a run found it, kept right before the merge appends to it; none before that,
  // and none in a dry run.
  std::optional<kept_file_end> log_before;
};

// The run from the checks to the end of the merge, writing `files` (the station's, or a dry
// run's scratch files: run_files.h), and with `heard` the new heard file beside; the caller
// asks for the lists a dry run prints.
void take_in_and_merge(merge_outcome& m, const run_files& files, record_scope scope,
                       heard_renewal* heard) {
  at_statement(st_check_lookup_files);
  stop_if_interrupted();
  check_lookup_files_replaceable();
  at_statement(st_take_in_harvest);
  refuse_empty_lookup_file_beside_backup();
  remove_crash_leftovers(files);
  prepare_harvest(files);
  take_in_harvest(m.table, files, m.intake, scope);
  at_statement(st_order);
  stop_if_interrupted();
  order_intake_table(m.table);
  at_statement(st_merge);
  stop_if_interrupted();
  m.log_before = keep_log_end(files);
  merge_lookup_file(m.table, files, m.merge, heard);
}

// After a failure that left the lookup file as it was, the log goes back to what the run found
// (absent, if it was), on stable storage before the report: its lines would tell of changes
// that were never made, and the next run logs them again. The merge has closed the log's
// channel without writing out. Should the log not go back, the run's own failure is still the
// one reported.
void put_back_log(const run_files& files, const kept_file_end& log_before) {
  try {
    put_back_file_end(files.log, log_before, files.log_rewrite);
  } catch (...) {
    // The run has failed already; the log may then keep the failed run's lines.
  }
}

// The calls the table holds, each with the latest day a record of it was heard.
heard_news news_of(const intake_table& table) {
  heard_news news;
  const heard_day today = run_day();
  for (int slot = 1; slot <= table.count(); ++slot) {
    const size_t i = static_cast<size_t>(slot) - 1;
    const heard_day day = i < table.heard_days.size() ? table.heard_days[i] : today;
    const std::string call = heard_call_of(table.record(slot));
    if (call.empty()) continue;
    auto [at, made] = news.emplace(call, day);
    if (!made && day > at->second) at->second = day;
  }
  return news;
}

// The calls of the records the merge added (a dry run's list), new to the lookup file.
std::unordered_set<std::string> added_calls(const intake_table& table, const merge_counts& merge) {
  std::unordered_set<std::string> calls;
  for (const merge_counts::logged_record& r : merge.logged)
    if (r.slot != 0 && !r.changed) calls.insert(heard_call_of(table.record(r.slot)));
  return calls;
}

// The merge's word on a lookup file --check would find fault with, once, on standard error.
void warn_of_lookup_problem(const merge_counts& merge) {
  const std::string& line = merge.lookup_warning;
  if (!line.empty()) console_write_error_bytes(line.data(), line.size());
}

}  // namespace

void update_lookup_file() {
  const settings dirs = enter_message_directory();
  const run_files files;
  merge_outcome m;
  heard_renewal heard;
  bool lookup_file_replaced = false;
  try {
    take_in_and_merge(m, files, dirs.records, &heard);
    at_statement(st_rotate);
    finish_merge(files);
    stop_if_interrupted();  // the last safe point: a rotation that has begun is finished
    rotate_lookup_files(files, m.table.lines_left, lookup_file_replaced);
    warn_of_lookup_problem(m.merge);
  } catch (...) {
    // Cleans up and rethrows: every harvested line is still in LOOKUP.IN; the copy of the
    // unread ones goes. Until the new lookup file has taken its place, the log goes back too,
    // and the new lookup file this run made goes.
    if (m.log_before && !lookup_file_replaced) put_back_log(files, *m.log_before);
    if (!lookup_file_replaced && m.merge.new_lookup_made) discard_new_lookup_file(files);
    discard_unread_lines(files);
    abandon_heard_renewal(heard);
    throw;
  }
  // The heard file, written beside the new lookup file, follows it now it is in place, and fails
  // nothing.
  finish_heard_renewal(heard, news_of(m.table));
  release_run_lock();
  if (m.intake.left > 0)
    console_say(
        counted(static_cast<uint64_t>(m.intake.left), "harvest line", "harvest lines", true) +
        " left for the next run");
  at_statement(st_switch_home);
  switch_to_home_directory(dirs);
}

int dry_run_update() {
  const settings dirs = enter_message_directory();
  scratch_files scratch;
  merge_outcome m;
  m.intake.listing = true;
  m.merge.listing = true;
  std::string heard;
  try {
    scratch = make_scratch_files();
    take_in_and_merge(m, scratch.files, dirs.records, nullptr);
    finish_merge(scratch.files);
    warn_of_lookup_problem(m.merge);
    // The heard file follows the lookup file as the merge left it.
    heard = heard_preview_line(news_of(m.table), scratch.files.new_lookup,
                               added_calls(m.table, m.merge));
  } catch (const Failure& failure) {
    // Cleans up (each step has closed its channels) and rethrows, where a run would fail too.
    remove_scratch_files(scratch);
    if (!failed_on_scratch(scratch, failure)) throw;  // a run would fail here too
    report_scratch_failure(failure);
    return kDryRunScratchFailed;
  } catch (...) {
    // Out of memory: cleans up and rethrows.
    remove_scratch_files(scratch);
    throw;
  }
  remove_scratch_files(scratch);
  release_run_lock();
  return print_dry_run(m.table, m.intake, m.merge, dirs.records, heard) ? kExitNormal
                                                                        : kOutputNotWritten;
}

int morskale_main(int argc, const char* const* argv) {
  static const std::string kUsage =
      std::string(kUsageBeforeScratch) + scratch_directory_words() + kUsageAfterScratch;
  static const argument_mode kArgumentModes[] = {
      {"--find", "WHAT", find_in_lookup_file, false},
      {"--stale", "DAYS", list_stale_records, false},
      {"--prune", "DAYS", prune_lookup_file, true},
      {nullptr, nullptr, nullptr, false},
  };
  static const program kMorskale = {"MORSKALE",
                                    "morskale",
                                    0x2B02,
                                    false,
                                    kUsage.c_str(),
                                    update_lookup_file,
                                    check_lookup_file,
                                    dry_run_update,
                                    sort_lookup_file,
                                    kArgumentModes};
  return run_program(kMorskale, argc, argv);
}
