/*
 * Turns counts and the record scope into printable words, keeping no state; counted goes through
 * grouped only on request.
 */
#include "report_words.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

std::string grouped(uint64_t n) {
  const std::string digits = std::to_string(n);
  std::string r;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma precede each point where a multiple of three digits remains, for 2494 at i = 1;
    // without i > 0, 999 would become ",999".
    if (i > 0 && (digits.size() - i) % 3 == 0) r += ',';
    r += digits[i];
  }
  return r;
}

std::string counted(uint64_t n, const char* one, const char* more, bool in_groups) {
  return (in_groups ? grouped(n) : std::to_string(n)) + " " + (n == 1 ? one : more);
}

const char* record_scope_line(record_scope scope) {
  return scope == record_scope::world
             ? "records: stations of every country (RECORDS=WORLD in MORSKALE.INI)"
             : "records: stations in the USA (RECORDS=WORLD in MORSKALE.INI makes records for "
               "every country)";
}
