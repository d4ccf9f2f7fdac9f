/*
 * Raises a not-found failure again, its words extended by a hint that depends on whether a backup
 * exists.
 */
#include "missing_lookup_file.h"

#include <cstring>

#include "name_index.h"

std::string missing_lookup_file_words() {
  const name_lookup backup = look_up_name("HLOOKUP.OLD");
  if (backup.exists) return " (" + backup.spelling + " is the last lookup file)";
  return " (a new station starts with an empty HLOOKUP.BB)";
}

void fail_lookup_file_missing(const Failure& not_found) {
  // A system_error of 0 has no system text, so the failure's own words stand.
  const std::string system_words =
      not_found.system_error ? std::strerror(not_found.system_error) : not_found.words;
  fail_described(not_found.number, not_found.subject, system_words + missing_lookup_file_words());
}
