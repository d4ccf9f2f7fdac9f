// report_words.h: pieces of the lines morskale prints for the sysop (--check, --dry-run).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console.h"  // standard_output_written, for the lines printed
#include "settings.h"
#include "shown_bytes.h"

// `n` in decimal, its digits in groups of three: grouped(2494) == "2,494", grouped(999) == "999".
std::string grouped(uint64_t n);

// `n` and the noun that fits it: counted(1, "line", "lines") == "1 line", counted(0, ...) ==
// "0 lines"; with `in_groups`, the number grouped: counted(2494, ..., true) == "2,494 lines".
std::string counted(uint64_t n, const char* one, const char* more, bool in_groups = false);

// The line before the summary of --check and --dry-run, naming the stations a run makes records
// for:
//   "records: stations in the USA (RECORDS=WORLD in MORSKALE.INI makes records for every country)"
//   "records: stations of every country (RECORDS=WORLD in MORSKALE.INI)"
const char* record_scope_line(record_scope scope);
