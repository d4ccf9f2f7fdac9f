// talviren.h: the harvester as a program, callable in-process by tests and fuzz targets.
#pragma once

// Runs the harvester as its command line asks; returns the exit status (0, 1 or 2).
int talviren_main(int argc, const char* const* argv);
