#include "talviren.h"

#include "channel.h"
#include "console.h"
#include "failure.h"
#include "file_ops.h"
#include "frame.h"
#include "harvest_channels.h"
#include "harvest_dry_run.h"
#include "interruption.h"
#include "message_scan.h"
#include "run_lock.h"
#include "settings.h"

namespace {

const char kUsage[] =
    "usage: talviren [--help | --version | --dry-run]\n"
    "\n"
    "Harvests the route lines (\"R:\" header lines) of the station's message files into the\n"
    "harvest file for morskale. Run without arguments from the directory that holds\n"
    "MORSKALE.INI; its first line names the message directory, its second the home directory.\n"
    "\n"
    "In the message directory it reads BB<n>.MSG from the number stored in MSGNO.FIL on,\n"
    "appends the first route line of every new station to LOOKUP.IN, and writes the number of\n"
    "the last message it read back to MSGNO.FIL (created when missing).\n"
    "\n"
    "--dry-run shows, under the run lock and changing nothing, what a run would take: each\n"
    "line it would append (\"BB12.MSG: + R:...\"), why a message gives nothing, where the scan\n"
    "would stop and the number MSGNO.FIL would hold; status 1 where a run would fail.\n"
    "\n"
    "A failed run prints its error report on standard output, then one line on standard error\n"
    "naming the file it failed on, in the system's words (\"talviren: BB2.MSG: Is a directory\").\n"
    "\n"
    "Exit status: 0 after a normal run, 1 after an error report, 2 for a bad argument.\n";

// The new message number is written here before it replaces "MSGNO.FIL".
const char kCounterTemporary[] = "MSGNO.TMP";

// The new number goes under a temporary name first and replaces MSGNO.FIL in one step, so
// MSGNO.FIL holds the old number or the new one whenever the run stops; it keeps MSGNO.FIL's
// permissions, owner and group. The replace is the run's commit point, and a request to stop is
// taken for the last time right before it; a run that fails or stops before it deletes its
// MSGNO.TMP.
void write_back_number(float next_number) {
  at_statement(st_write_counter);
  try {
    stop_if_interrupted();
    open_file(kCounterTemporary, mode_output, kCounterChannel);
    write_number_line(kCounterChannel, next_number);
    sync_file(kCounterChannel);
    close_file(kCounterChannel);
    take_permissions_of("MSGNO.FIL", kCounterTemporary);
    stop_if_interrupted();
    replace_file(kCounterTemporary, "MSGNO.FIL");
  } catch (...) {
    // Cleans up and rethrows: a failure to delete is left to the next run's start.
    abandon_channel(kCounterChannel);
    try {
      remove_file_if_present(kCounterTemporary);
    } catch (const Failure&) {
      // The run has failed already.
    }
    throw;
  }
}

}  // namespace

void harvest_messages() {
  at_statement(st_read_settings);
  settings dirs = read_settings();
  at_statement(st_switch_to_messages);
  switch_to_message_directory(dirs);
  take_run_lock();
  stop_if_interrupted();
  remove_file_if_present(kCounterTemporary);  // a crash's; MSGNO.FIL holds the number

  at_statement(st_create_counter);
  // Creates MSGNO.FIL when it is missing, on the harvest's channel before the harvest needs it.
  open_file("MSGNO.FIL", mode_append, kHarvestChannel);
  close_file(kHarvestChannel);
  at_statement(st_open_harvest);
  open_file("LOOKUP.IN", mode_append, kHarvestChannel);

  const float stored_number = read_stored_number();

  harvest_table table;
  const scan_result scanned = scan_messages(stored_number, table);

  // Finish: the harvest reaches stable storage before the counter moves past it.
  at_statement(st_sync_harvest);
  stop_if_interrupted();
  sync_file(kHarvestChannel);
  // A harvest this run created is durable only with its name: without it a power cut could
  // keep the new MSGNO.FIL and lose "LOOKUP.IN" with every line in it.
  if (channel_created_its_file(kHarvestChannel)) sync_current_directory();
  close_file(kHarvestChannel);
  write_back_number(scanned.next_number);
  if (!scanned.note.empty()) console_write_error_bytes(scanned.note.data(), scanned.note.size());
  release_run_lock();
  at_statement(st_switch_home);
  switch_to_home_directory(dirs);
}

int talviren_main(int argc, const char* const* argv) {
  static const program kTalviren = {"TALVIREN", "talviren",       0x1A01,  true,
                                    kUsage,     harvest_messages, nullptr, dry_run_harvest};
  return run_program(kTalviren, argc, argv);
}
