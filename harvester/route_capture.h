// route_capture.h: which header lines are route lines, and the run's table of stations seen.
#pragma once

#include "text.h"

// The channel on which the harvest file "LOOKUP.IN" is open for appending during the scan.
constexpr int kHarvestChannel = 1;

// The most stations one run harvests; the run ends when the table holds this many.
constexpr int kHarvestTableFull = 499;

// True when the first three characters are "R:" and a digit (the digit starts the line's date,
// yymmdd). Case counts; a line shorter than three characters is never a route line.
bool is_route_line(const Text& line);

// The station of a route line: the up to 7 characters after its first "@"; the first 7
// characters of the line when it holds no "@".
Text bbs_key(const Text& line);

// Records the line's station; the first time a station turns up in the run, appends the whole
// line to the harvest file. Returns true when the table is full (499 stations) afterwards.
// The key is stored before the line is written, so a failed append does not write it later.
bool capture_route_line(const Text& line);

// Empties the table (a fresh run).
void reset_harvest_table();
