// harvest_intake.h: reads the harvest file "LOOKUP.IN" into the intake table and orders it.
#pragma once

#include <array>
#include <vector>

#include "drop_reason.h"
#include "heard_date.h"
#include "run_files.h"
#include "settings.h"
#include "text.h"

// The intake table holds at most this many records.
constexpr int kIntakeTableSize = 500;

// The records of one run, in harvest order until ordered. Owned by the run; starts empty.
struct intake_table {
  std::vector<Text> records;  // slot i (1-based) is records[i - 1]
  // The day each record's call was heard (heard_date.h), kept beside it through the ordering: the
  // latest route-line date of its lines, or the run's day. A table made without them has the
  // run's day for every record.
  std::vector<heard_day> heard_days;
  bool lines_left = false;  // the intake stopped with lines unread (kept in a run's unread lines)

  int count() const { return static_cast<int>(records.size()); }
  // The record in slot i (1-based); "" for a slot above the record count.
  const Text& record(int slot) const {
    return slot >= 1 && slot <= count() ? records[static_cast<size_t>(slot) - 1] : empty_slot();
  }
  static const Text& empty_slot();
};

// What the intake did with the harvest's lines besides filling the table.
struct intake_counts {
  long dropped = 0;  // lines that gave no record
  long repeats = 0;  // lines whose record's call the table held already: they replaced it
  long left = 0;     // lines it did not read, kept for the next run
  // Set by the caller to have the dropped lines listed (a dry run); a run lists nothing.
  bool listing = false;
  // A dry run's list of the lines that gave no record, as read, in harvest order, each with the
  // reason it was dropped: the first kDroppedLinesListed of each reason, so that a harvest of
  // any size takes the room of a run. A run lists nothing.
  struct dropped_line {
    Text line;
    drop_reason reason;
  };
  std::vector<dropped_line> dropped_lines;
  // For each reason (indexed by its value), the lines of the list, and those dropped for it
  // after its list was full; a run counts neither.
  std::array<long, kDropReasons> listed{};
  std::array<long, kDropReasons> unlisted{};
};

// A dry run lists at most this many dropped lines of each reason.
constexpr long kDroppedLinesListed = 100;

// What one harvest-file line gives: its lookup record, or "" and the reason it is dropped. A
// ready record (characters 7 to 10 blank) is taken as it stands; a line not beginning "R:" is
// not a route line. A station of every country (`scope`) takes a line from abroad
// (route_abroad.h), upper-cased, as its record from abroad unless it holds "VESKOR". Of the
// other lines, one holding ".EU", ".AF", ".AS", ".OC", ".SA" or ".SK" as read names another
// continent; one holding "VESKOR" in any case is left out; any other is upper-cased and
// normalised (route_normalise.h), which gives its record or the reason it rejects it. The
// reasons for a line from abroad, or one that is neither from abroad nor of the USA, are those
// the station tells (reason_on_station).
struct intake_line {
  Text record;
  drop_reason reason = drop_reason::none;
};
intake_line intake_record_of(const Text& line, record_scope scope = record_scope::usa);

// Makes the station ready for the intake, as a run does first: creates "LOOKUP.IN" empty when it
// is missing (make_harvest_file in run_files.h, on the intake's own channel, closed again).
void prepare_harvest(const run_files& files);

// Reads "LOOKUP.IN" into `table`, in harvest order: the record of every line that gives one
// (intake_record_of, for the station's `scope`), with the day it was heard (route_line_day; a
// ready record the run's day); the others are dropped and counted, and listed
// when `counts.listing` (the first kDroppedLinesListed of each reason; the rest counted by reason).
// The table holds each call once: a record whose call it holds already takes that record's place
// (the harvest is appended in order, so the later line is the newer) and is counted as a repeat.
// Stops after the 500th call; the lines it did not read are copied, as read, to
// `files.unread_lines` (a run's "LOOKUP.TMP", which the rotation puts in the place of "LOOKUP.IN"),
// brought to stable storage and counted. A line holding an LF fails with "Bad file mode" (the
// copy's channel is then closed without writing out). A dry run without "LOOKUP.IN" reads what a
// run would find, an empty harvest (harvest_to_read). The intake's channels are closed when it
// ends, and when it fails.
void take_in_harvest(intake_table& table, const run_files& files, intake_counts& counts,
                     record_scope scope = record_scope::usa);

// Puts the records in the lookup file's order (orders_before in lookup_record.h): by ordering
// key, then first two characters, then seventh call character.
void order_intake_table(intake_table& table);
