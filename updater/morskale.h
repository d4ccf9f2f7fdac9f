// morskale.h: the updater as a program, callable in-process by tests and fuzz targets.
#pragma once

// The updater's run: settings, intake, ordering, merge, rotation, switch back home.
void update_lookup_file();

// Runs the updater as its command line asks; returns the exit status (0, 1 or 2).
int morskale_main(int argc, const char* const* argv);
