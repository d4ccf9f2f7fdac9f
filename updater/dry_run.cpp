/*
 * Gives a dry run its own place to write and turns its results into text. The scratch directory is
 * made first and its path is kept in scratch_files, which later tells a failure of the dry run
 * itself from one a run would meet in the station, and tells the removal what to delete. The
 * printing reads the intake table, the two sets of counts and the heard text without changing
 * them.
 */
#include "dry_run.h"

#include <cstdio>
#include <cstring>

#include "console.h"
#include "file_system.h"
#include "report_words.h"

scratch_files make_scratch_files() {
  char path[kLongestSubject] = "";
  int r = fs.make_scratch_directory("morskale-dry-run.", path, sizeof path);
  // The call gives a negative error number, negated here for the failure; the failure names the
  // path if one was filled in, otherwise the words.
  if (r < 0) fail_system_on(-r, path[0] ? path : "the directory for temporary files");
  scratch_files scratch;
  scratch.directory = path;
  scratch.files = files_in(scratch.directory);  // the run's own names, in that directory
  return scratch;
}

// The files go before the directory, which must be empty to be removed; with no directory made
// there is nothing to do.
void remove_scratch_files(const scratch_files& scratch) {
  if (scratch.directory.empty()) return;
  for (const Text* name :
       {&scratch.files.log, &scratch.files.new_lookup, &scratch.files.unread_lines})
    fs.unlink(name->c_str());  // the ones never made are not there
  fs.remove_directory(scratch.directory.c_str());
}

bool failed_on_scratch(const scratch_files& scratch, const Failure& failure) {
  if (scratch.directory.empty()) return true;
  const size_t n = scratch.directory.size();
  // The byte after the prefix must end the name or begin a file in it, so directory "/tmp/a.1"
  // does not claim "/tmp/a.12/x". Equal prefixes mean the subject has at least n characters, so
  // reading subject[n] stays within it.
  return std::strncmp(failure.subject, scratch.directory.c_str(), n) == 0 &&
         (failure.subject[n] == '/' || failure.subject[n] == '\0');
}

void report_scratch_failure(const Failure& failure) {
  char line[kLongestFailureLine];
  console_write_error_bytes(line, format_failure_line(line, sizeof line, failure, "morskale"));
  std::fputs("dry run: its own scratch files could not be written; nothing was changed\n", stdout);
  std::fflush(stdout);
}

bool print_dry_run(const intake_table& table, const intake_counts& intake,
                   const merge_counts& merge, record_scope scope, const std::string& heard) {
  for (const merge_counts::logged_record& r : merge.logged) {
    // Slot 0 marks a lookup line left out as a repeat: record() then gives the empty text, and
    // only r.replaced is printed.
    const std::string record = shown(table.record(r.slot));
    if (r.slot == 0)
      std::printf("- %s  (repeats the call of line %ld)\n", shown(r.replaced).c_str(), r.kept_line);
    else if (r.changed)
      std::printf("~ %s  (was: %s)\n", record.c_str(), shown(r.replaced).c_str());
    else
      std::printf("+ %s\n", record.c_str());
  }
  if (merge.repeats_unlisted > 0)
    std::printf("... and %s more (each repeats the call of an earlier line)\n",
                grouped(static_cast<uint64_t>(merge.repeats_unlisted)).c_str());
  for (const intake_counts::dropped_line& d : intake.dropped_lines)
    std::printf("- %s  (%s)\n", shown(d.line).c_str(), drop_reason_words(d.reason));
  // The index is the reason's value, so the cast below gets the reason back; the entry for none
  // stays 0, as the intake lists only dropped lines.
  for (int r = 0; r < kDropReasons; ++r)
    if (intake.unlisted[r] > 0)
      std::printf("... and %s more (%s)\n",
                  grouped(static_cast<uint64_t>(intake.unlisted[r])).c_str(),
                  drop_reason_words(static_cast<drop_reason>(r)));
  std::printf("%s\n", record_scope_line(scope));
  if (!heard.empty()) std::printf("%s\n", heard.c_str());
  std::printf(
      "dry run: %s added, %s changed, %s equal, %s left out, %s dropped, %s left for "
      "the next run\n",
      grouped(static_cast<uint64_t>(merge.added)).c_str(),
      grouped(static_cast<uint64_t>(merge.changed)).c_str(),
      grouped(static_cast<uint64_t>(merge.equal)).c_str(),
      counted(static_cast<uint64_t>(intake.repeats), "repeat", "repeats", true).c_str(),
      counted(static_cast<uint64_t>(intake.dropped), "route line", "route lines", true).c_str(),
      counted(static_cast<uint64_t>(intake.left), "line", "lines", true).c_str());
  return standard_output_written();
}
