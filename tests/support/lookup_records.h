// lookup_records.h: lookup records for the tests, as a station's lookup file and harvest hold
// them.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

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
