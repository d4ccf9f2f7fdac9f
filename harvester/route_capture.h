// route_capture.h: which header lines are route lines, and the run's table of stations seen.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// The most stations one run harvests; the run ends when the table holds this many.
constexpr int kHarvestTableFull = 499;

// The stations a run has met, by BBS key: the up to 7 characters after a route line's first
// "@", or its first 7 characters when it holds no "@". Keys compare exactly, upper and lower
// case distinct, in an ordered set. Owned by the run; starts empty.
struct harvest_table {
  std::set<std::string, std::less<>> keys;
  // Set (a dry run): the lines a run would append go here instead of into the harvest file.
  std::vector<std::string>* taken = nullptr;
};

// True when the first three characters are "R:" and a digit (the digit starts the line's date,
// yymmdd). Case counts; a line shorter than three characters is never a route line.
bool is_route_line(std::string_view line);

// Records the line's station in `table`; the first time a station turns up in the run, appends
// the whole line to the harvest file open on kHarvestChannel. A line holding an LF is neither
// recorded nor written. Returns true when the table is full (499 stations) afterwards. The key
// is stored before the line is written, so a failed append does not write it later.
bool capture_route_line(harvest_table& table, std::string_view line);
