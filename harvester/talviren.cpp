#include "talviren.h"

#include "frame.h"
#include "message_scan.h"
#include "route_capture.h"

namespace {

const char kUsage[] =
    "usage: talviren [--help | --version]\n"
    "\n"
    "Harvests the route lines (\"R:\" header lines) of the station's message files into the\n"
    "harvest file for morskale. Run without arguments from the directory that holds\n"
    "MORSKALE.INI; its first line names the message directory, its second the home directory.\n"
    "\n"
    "In the message directory it reads BB<n>.MSG from the number stored in MSGNO.FIL on,\n"
    "appends the first route line of every new station to LOOKUP.IN, and writes the number of\n"
    "the last message it read back to MSGNO.FIL (created when missing).\n"
    "\n"
    "Exit status: 0 after a normal run, 1 after an error report, 2 for a bad argument.\n";

}  // namespace

int talviren_main(int argc, const char* const* argv) {
  static const program kTalviren = {"TALVIREN",       "talviren",         0x1A01, true, kUsage,
                                    harvest_messages, reset_harvest_table};
  return run_program(kTalviren, argc, argv);
}
