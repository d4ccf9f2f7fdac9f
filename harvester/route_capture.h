// route_capture.h: which header lines are route lines, and the run's table of stations seen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The most stations one run harvests; the run ends when the table holds this many.
constexpr int kHarvestTableFull = 499;

// The stations a run has met, by BBS key: the up to 7 characters after a route line's first
// "@", or its first 7 characters when it holds no "@". Keys compare exactly, upper and lower
// case distinct. Owned by the run; starts empty.
struct harvest_table {
  // Each key is kept as one number (its bytes, then its length), in an open-addressing set that
  // a full table leaves half empty: the scan asks it once per route line, tens of thousands of
  // times a run, and a flat set of 8 KiB stays in the processor's cache between the system calls
  // around it where a set of nodes does not.
  uint64_t slots[1024] = {};  // 0: empty; no key's number is 0
  size_t keys = 0;
};

// True when the first three characters are "R:" and a digit (the digit starts the line's date,
// yymmdd). Case counts; a line shorter than three characters is never a route line.
bool is_route_line(std::string_view line);

// Records the line's station in `table`; the first time a station turns up in the run, appends
// the whole line to the harvest file open on kHarvestChannel. A line holding an LF is neither
// recorded nor written. Returns true when the table is full (499 stations) afterwards. The key
// is stored before the line is written, so a failed append does not write it later.
bool capture_route_line(harvest_table& table, std::string_view line);
