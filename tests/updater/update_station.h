// update_station.h: small stations for the updater's tests, run in-process, and the records
// they hold.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "morskale.h"
#include "station_dir.h"

// A lookup record: call field (6 characters), six blanks, address. A harvest line in this form
// (blanks in columns 7 to 10) is taken as it stands, so tests need no normalisation.
inline std::string rec(const std::string& call6, const std::string& address) {
  return call6 + std::string(6, ' ') + address;
}

inline const std::string A0 = rec(" Q0AAA", ".#SOCAL.CA.USA.NA");
inline const std::string B0 = rec(" Q0BBB", ".AZ.USA.NA");
inline const std::string C1 = rec(" Q1CCC", ".NY.USA.NA");
inline const std::string D2 = rec(" Q2DDD", ".OH.USA.NA");
inline const std::string E9 = rec(" Q9EEE", ".WA.USA.NA");

struct update_station : station {
  void lookup(const std::vector<std::string>& lines) { write_file(msg("HLOOKUP.BB"), crlf(lines)); }
  void harvest(const std::vector<std::string>& lines) { write_file(msg("LOOKUP.IN"), crlf(lines)); }
  process_result run() { return run_in_process(morskale_main, home()); }
  std::string file(const std::string& name) const {
    return read_file(msg(name)).value_or("<missing>");
  }
};

// Records with distinct calls, one for each key "nXXX" (n the digit), in ascending key order.
inline std::vector<std::string> numbered_records(int count, int digit, const std::string& address) {
  std::vector<std::string> v;
  for (int i = 0; i < count; ++i) {
    char call[8];
    std::snprintf(call, sizeof call, " Q%d%c%c%c", digit, 'A' + i / 676, 'A' + i / 26 % 26,
                  'A' + i % 26);
    v.push_back(rec(call, address));
  }
  return v;
}

// The line before the summary of --check and --dry-run, for a station of the USA alone and
// for one with "RECORDS=WORLD" in MORSKALE.INI.
inline const std::string kUsaRecords =
    "records: stations in the USA (RECORDS=WORLD in MORSKALE.INI makes records for every "
    "country)";
inline const std::string kWorldRecords =
    "records: stations of every country (RECORDS=WORLD in MORSKALE.INI)";
