/*
 * Words the advice for a lookup file that is missing or empty, choosing it by whether a backup is
 * on disk, and raises the failures that carry it.
 */
#include "missing_lookup_file.h"

#include <cstring>

#include "console.h"
#include "file_ops.h"
#include "name_index.h"

namespace {

// What to do with the last lookup file `backup` for the lookup file `lookup`.
std::string backup_words(const std::string& backup, const std::string& lookup) {
  return std::string(console_copy_command()) + " " + backup + " " + lookup +
         " to go on from it, or delete " + backup + " to start anew";
}

}  // namespace

std::string missing_lookup_file_words() {
  const name_lookup backup = look_up_name("HLOOKUP.OLD");
  // The backup is named as spelled on disk, but the lookup file by its fixed name, having no
  // spelling there to take.
  if (backup.exists)
    return " (" + backup.spelling +
           " is the last lookup file: " + backup_words(backup.spelling, "HLOOKUP.BB") + ")";
  return " (a new station starts with an empty HLOOKUP.BB)";
}

void fail_lookup_file_missing(const Failure& not_found) {
  // Without a system error number, the failure's own words stand in for the system's.
  const std::string system_words =
      not_found.system_error ? std::strerror(not_found.system_error) : not_found.words;
  fail_described(not_found.number, not_found.subject, system_words + missing_lookup_file_words());
}

void refuse_empty_lookup_file_beside_backup() {
  const name_lookup lookup = look_up_name("HLOOKUP.BB");
  if (!lookup.exists || file_holds_text(lookup.spelling)) return;
  const name_lookup backup = look_up_name("HLOOKUP.OLD");
  // Two empty files pass, as does an empty lookup file without a backup: there are no records to
  // lose.
  if (!backup.exists || !file_holds_text(backup.spelling)) return;
  fail_described(kInputPastEndOfFile, lookup.spelling,
                 "empty, while " + backup.spelling +
                     " is the last lookup file: " + backup_words(backup.spelling, lookup.spelling));
}
