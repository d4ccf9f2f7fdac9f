// morskale.h: the updater as a program, callable in-process by tests and fuzz targets.
#pragma once

// The updater's run: settings, intake, ordering, merge, rotation, switch back home.
void update_lookup_file();

// `morskale --dry-run`: the run up to the rotation, on the station's files, writing nothing in
// the station (its log and new lookup file go to scratch files outside it, removed at the end;
// see dry_run.h). Takes the run lock, so it never reads a run half done. Prints what the merge
// would log and a summary, and returns 0, or 2 when standard output could not take it all; a
// failure a run would meet too is let out to the frame; a failure on its own scratch files is
// reported here and gives 2.
int dry_run_update();

// Runs the updater as its command line asks; returns the exit status (0, 1 or 2).
int morskale_main(int argc, const char* const* argv);
