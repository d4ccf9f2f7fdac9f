// update_station.h: small stations for the updater's tests, run in-process, and the records
// they hold.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "lookup_records.h"
#include "morskale.h"
#include "station_dir.h"

struct update_station : station {
  void lookup(const std::vector<std::string>& lines) { write_file(msg("HLOOKUP.BB"), crlf(lines)); }
  void harvest(const std::vector<std::string>& lines) { write_file(msg("LOOKUP.IN"), crlf(lines)); }
  process_result run() { return run_in_process(morskale_main, home()); }
  std::string file(const std::string& name) const {
    return read_file(msg(name)).value_or("<missing>");
  }
};

// The line before the summary of --check and --dry-run, for a station of the USA alone and
// for one with "RECORDS=WORLD" in MORSKALE.INI.
inline const std::string kUsaRecords =
    "records: stations in the USA (RECORDS=WORLD in MORSKALE.INI makes records for every "
    "country)";
inline const std::string kWorldRecords =
    "records: stations of every country (RECORDS=WORLD in MORSKALE.INI)";
