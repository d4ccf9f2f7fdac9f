// talviren.h: the harvester as a program, callable in-process by tests and fuzz targets.
//
// A run: the settings, the switch to the message directory, the scan of the messages into
// "LOOKUP.IN", and the finish, whose commit point is the rewrite of "MSGNO.FIL" after
// "LOOKUP.IN" is on stable storage; then the switch back to the home directory.
#pragma once

// The harvester's run, from the settings to the switch back to the home directory.
void harvest_messages();

// Runs the harvester as its command line asks; returns the exit status (0, 1 or 2).
int talviren_main(int argc, const char* const* argv);
