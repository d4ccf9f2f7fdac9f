// dry_run.h: where `morskale --dry-run` writes and what it prints. The dry run itself (the
// run's own steps up to the rotation) is dry_run_update in morskale.h.
#pragma once

#include <string>

#include "failure.h"
#include "harvest_intake.h"
#include "lookup_merge.h"
#include "run_files.h"

// Exit status of a dry run whose own scratch files could not be made or written.
constexpr int kDryRunScratchFailed = 2;

// The scratch files of one dry run: the log, the new lookup file and the unread lines a run
// would write in the station, named in a private directory of their own under the system's
// directory for temporary files.
struct scratch_files {
  std::string directory;  // "" until it is made
  run_files files;
};

// Makes the directory and names the files in it (none is created yet). Raises the system's
// failure, on the directory, when it cannot be made.
scratch_files make_scratch_files();

// Removes the files that are there and then the directory; raises nothing. Their channels must
// be closed first.
void remove_scratch_files(const scratch_files& scratch);

// True when `failure` was met on the scratch directory or a file in it, or before the directory
// was made: the dry run's own failure, not one a run would meet in the station.
bool failed_on_scratch(const scratch_files& scratch, const Failure& failure);

// Reports the dry run's own failure: its line on standard error, then on standard output
// "dry run: its own scratch files could not be written; nothing was changed".
void report_scratch_failure(const Failure& failure);

// Prints on standard output what a run would log, in its order: "+ <record>" for a record
// added, "~ <record>  (was: <line>)" for one put in place of a line, and among them, where the
// merge met it, "- <line>  (repeats the call of line N)" for a lookup-file line left out (the
// first 100, then "... and 1,234 more (each repeats the call of an earlier line)"); then each
// harvest line that gave no record, in harvest order, as "- <line>  (<why>)" (drop_reason.h's
// words, such as
// "- R:930101/1200Z @:QX0ABC.#SOCAL.CA.NA  (no ".USA." (a station outside the USA))"), the first
// 100 of each reason, and for each reason with more, in the order of drop_reason,
// "... and 2,999,900 more (a continent other than North America)"; control bytes shown as <XX>
// (shown_bytes.h); then the stations it makes records for (record_scope_line, of `scope`); then
// `heard`, what the run would write to the heard file (heard_report.h), when it is not ""; then
// one summary line, its counts grouped (report_words.h):
//   dry run: 3 added, 1 changed, 12 equal, 2 repeats left out, 5 route lines dropped,
//   0 lines left for the next run
// (on one line). Returns false when not all of it could be written (see
// standard_output_written).
bool print_dry_run(const intake_table& table, const intake_counts& intake,
                   const merge_counts& merge, record_scope scope,
                   const std::string& heard = std::string());
