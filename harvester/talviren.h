// talviren.h: the harvester as a program, callable in-process by tests and fuzz targets.
//
// A run: the settings, the switch to the message directory, the scan of the messages into
// "LOOKUP.IN", and the finish, whose commit point is the replace of "MSGNO.FIL" by "MSGNO.TMP"
// (written and synced) after "LOOKUP.IN" is on stable storage, with its name when the run
// created it; then the switch back to the home directory.
#pragma once

// The harvester's run, from the settings to the switch back to the home directory.
void harvest_messages();

// Runs the harvester as its command line asks; returns the exit status (0, 1 or 2).
int talviren_main(int argc, const char* const* argv);
