// route_capture.h: which header lines are route lines, and the run's table of stations seen.
#pragma once

#include <cstdint>
#include <string_view>

#include "text.h"

// The most stations one run harvests; the run ends when the table holds this many.
constexpr int kHarvestTableFull = 499;

// The stations (BBS keys) a run has met; keys compare exactly, upper and lower case distinct.
// Owned by the run; starts empty.
struct harvest_table {
  // A key of up to 7 bytes is kept as one number (its bytes, then its length plus one), so that
  // a look-up per route line is a few instructions: an open-addressing set that a full table
  // (499 keys) leaves half empty.
  struct key_set {
    uint64_t slots[1024] = {};  // 0: empty; no key's number is 0
    size_t count = 0;
    size_t size() const { return count; }
    // False when the key is there already, or when the set holds 1023 keys (never reached: the
    // run ends at 499).
    bool insert(uint64_t key);
  };
  key_set keys;
};

// True when the first three characters are "R:" and a digit (the digit starts the line's date,
// yymmdd). Case counts; a line shorter than three characters is never a route line.
bool is_route_line(std::string_view line);

// The station of a route line: the up to 7 characters after its first "@"; the first 7
// characters of the line when it holds no "@".
Text bbs_key(std::string_view line);

// Records the line's station in `table`; the first time a station turns up in the run, appends
// the whole line to the harvest file open on kHarvestChannel. Returns true when the table is
// full (499 stations) afterwards. The key is stored before the line is written, so a failed
// append does not write it later.
bool capture_route_line(harvest_table& table, std::string_view line);
