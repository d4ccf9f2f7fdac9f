#include "morskale.h"

#include "failure.h"
#include "frame.h"
#include "harvest_intake.h"
#include "lookup_check.h"
#include "lookup_merge.h"
#include "rotation.h"
#include "run_lock.h"
#include "settings.h"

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
    "usage: morskale [--help | --version | --check]\n"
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
    "A failed run prints its error report on standard output, then one line on standard error\n"
    "naming the file it failed on, in the system's words (\"morskale: HLOOKUP.BB: No such file or "
    "directory\").\n"
    "\n"
    "Exit status: 0 after a normal run, 1 after an error report, 2 for a bad argument.\n";

}  // namespace

void update_lookup_file() {
  at_statement(st_read_settings);
  settings dirs = read_settings();
  at_statement(st_switch_to_messages);
  switch_directory(dirs.message_directory);
  take_run_lock();
  intake_table table;
  try {
    at_statement(st_take_in_harvest);
    take_in_harvest(table);
    at_statement(st_order);
    order_intake_table(table);
    at_statement(st_merge);
    merge_lookup_file(table);
    at_statement(st_rotate);
    rotate_lookup_files(table.lines_left);
  } catch (const Failure&) {
    // Every harvested line is still in LOOKUP.IN; the copy of the unread ones goes.
    discard_unread_lines();
    throw;
  }
  release_run_lock();
  at_statement(st_switch_home);
  switch_directory(dirs.home_directory);
}

int morskale_main(int argc, const char* const* argv) {
  static const program kMorskale = {"MORSKALE", "morskale",         0x2B02,           false,
                                    kUsage,     update_lookup_file, check_lookup_file};
  return run_program(kMorskale, argc, argv);
}
