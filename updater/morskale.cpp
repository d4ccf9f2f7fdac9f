#include "morskale.h"

#include "channel.h"
#include "dry_run.h"
#include "failure.h"
#include "file_ops.h"
#include "frame.h"
#include "harvest_intake.h"
#include "lookup_check.h"
#include "lookup_merge.h"
#include "rotation.h"
#include "run_lock.h"
#include "settings.h"
#include "update_channels.h"

namespace {

// Statement numbers; the report's address names them.
enum statement : int {
  st_read_settings = 10,
  st_switch_to_messages = 20,
  st_take_in_harvest = 30,
  st_order = 40,
  st_merge = 50,
  st_rotate = 60,
  st_switch_home = 70,
};

const char kUsage[] =
    "usage: morskale [--help | --version | --check | --dry-run]\n"
    "\n"
    "Merges the route lines that talviren harvested into the station's lookup file.\n"
    "Run without arguments from the directory that holds MORSKALE.INI; its first line names\n"
    "the message directory, its second the home directory.\n"
    "\n"
    "In the message directory it reads LOOKUP.IN, merges its usable lines into HLOOKUP.BB\n"
    "(through HLOOKUP.NEW, keeping the previous file as HLOOKUP.OLD), appends every added or\n"
    "changed record to NEWADR.IN, and removes the harvest it has used.\n"
    "\n"
    "--check reads HLOOKUP.BB as a run would find it and changes nothing: it prints one line\n"
    "per problem (a line out of order, a call on more than one line, a line that is not a\n"
    "lookup record), then a summary; exit status 0 without a problem, 1 with any, 2 when the\n"
    "file cannot be read.\n"
    "\n"
    "--dry-run does what a run does up to the rotation, on the station's files and under its\n"
    "run lock, but writes nothing there: it prints each record a run would append to\n"
    "NEWADR.IN, \"+ <record>\" for a new call and \"~ <record>  (was: <line>)\" for one put in\n"
    "place of a line, then a summary line; exit status 0, or 1 with the error report where a\n"
    "run would fail, 2 when its own scratch files (under $TMPDIR or /tmp) cannot be written.\n"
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
  settings dirs = read_settings();
  at_statement(st_switch_to_messages);
  switch_directory(dirs.message_directory);
  take_run_lock();
  return dirs;
}

// What the intake and the merge came to.
struct merge_outcome {
  intake_table table;
  intake_counts intake;
  merge_counts merge;
};

// Opens `name` as a run would and closes it again without a byte written, when it is there: a
// file the run could not open stops the dry run at the same point with the same failure. Opening
// a file for writing writes nothing by itself, and never cuts it, so the file keeps its bytes
// and its time. A missing file is left missing (the run would create it); the run lock keeps
// other runs from creating it meanwhile.
void open_as_a_run_would(const char* name, channel_mode mode, int channel) {
  if (!file_present(name)) return;
  open_file(name, mode, channel);
  abandon_channel(channel);
}

// The run from the intake to the end of the merge, writing `files`. A dry run leaves the
// station's files as they are: no stale "LOOKUP.TMP" is deleted, no missing "LOOKUP.IN",
// "NEWADR.IN" or "HLOOKUP.NEW" created; the station's files that a run opens for writing are
// opened by the dry run in the same order and closed untouched, then the merge writes its log
// and new lookup file to `files`.
void take_in_and_merge(merge_outcome& m, const run_files& files, bool dry) {
  at_statement(st_take_in_harvest);
  if (!dry) {
    prepare_harvest();
    take_in_harvest(m.table, files.unread_lines, m.intake);
  } else {
    open_as_a_run_would("LOOKUP.IN", mode_append, kHarvestCreateChannel);
    // Without "LOOKUP.IN" a run creates it empty and merges an empty harvest.
    if (file_present("LOOKUP.IN")) take_in_harvest(m.table, files.unread_lines, m.intake);
  }
  at_statement(st_order);
  order_intake_table(m.table);
  at_statement(st_merge);
  if (dry) {
    open_as_a_run_would("NEWADR.IN", mode_append, kLogChannel);
    open_file("HLOOKUP.BB", mode_input, kLookupChannel);
    abandon_channel(kLookupChannel);
    open_as_a_run_would("HLOOKUP.NEW", mode_output, kNewLookupChannel);
    m.merge.listing = true;
  }
  merge_lookup_file(m.table, files, m.merge);
}

}  // namespace

void update_lookup_file() {
  const settings dirs = enter_message_directory();
  merge_outcome m;
  try {
    take_in_and_merge(m, run_files{}, false);
    at_statement(st_rotate);
    rotate_lookup_files(m.table.lines_left);
  } catch (const Failure&) {
    // Every harvested line is still in LOOKUP.IN; the copy of the unread ones goes.
    discard_unread_lines();
    throw;
  }
  release_run_lock();
  at_statement(st_switch_home);
  switch_directory(dirs.home_directory);
}

int dry_run_update() {
  enter_message_directory();
  scratch_files scratch;
  merge_outcome m;
  try {
    scratch = make_scratch_files();
    take_in_and_merge(m, scratch.files, true);
  } catch (const Failure& failure) {
    abandon_all_channels();  // the station's are open for input only
    remove_scratch_files(scratch);
    if (!failed_on_scratch(scratch, failure)) throw;  // a run would fail here too
    report_scratch_failure(failure);
    return kDryRunScratchFailed;
  } catch (...) {
    abandon_all_channels();
    remove_scratch_files(scratch);
    throw;
  }
  abandon_all_channels();
  remove_scratch_files(scratch);
  release_run_lock();
  print_dry_run(m.table, m.intake, m.merge);
  return kExitNormal;
}

int morskale_main(int argc, const char* const* argv) {
  static const program kMorskale = {
      "MORSKALE",         "morskale",        0x2B02,        false, kUsage,
      update_lookup_file, check_lookup_file, dry_run_update};
  return run_program(kMorskale, argc, argv);
}
