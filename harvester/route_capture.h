// route_capture.h: which header lines are route lines, and the run's table of stations seen.
#pragma once

#include <unordered_set>

#include "text.h"

// The most stations one run harvests; the run ends when the table holds this many.
constexpr int kHarvestTableFull = 499;

// The stations (BBS keys) a run has met; keys compare exactly, upper and lower case distinct.
// Owned by the run; starts empty.
struct harvest_table {
  std::unordered_set<Text> keys;
};

// True when the first three characters are "R:" and a digit (the digit starts the line's date,
// yymmdd). Case counts; a line shorter than three characters is never a route line.
bool is_route_line(const Text& line);

// The station of a route line: the up to 7 characters after its first "@"; the first 7
// characters of the line when it holds no "@".
Text bbs_key(const Text& line);

// Records the line's station in `table`; the first time a station turns up in the run, appends
// the whole line to the harvest file open on kHarvestChannel. Returns true when the table is
// full (499 stations) afterwards. The key is stored before the line is written, so a failed
// append does not write it later.
bool capture_route_line(harvest_table& table, const Text& line);
