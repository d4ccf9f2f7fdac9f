// message_scan.h: the walk over the numbered message files.
//
// From a stored message number (or, with none, a probe in steps of 25 for a first message) the
// scan walks the message files "BB<n>.MSG" upward and hands the route lines at the head of each
// to the capture; it ends after too many missing numbers in a row, past message 65536, or on a
// full station table. A missing message, or one whose content cannot be read as text, is a
// miss; any failure of the disk itself is raised and ends the run.
#pragma once

#include <optional>
#include <vector>

#include "route_capture.h"
#include "text.h"

// The message file name of number n: "BB" + number_text(n) without its leading blank + ".MSG".
//   message_file_name(1) == "BB1.MSG", message_file_name(-5) == "BB-5.MSG"
Text message_file_name(float n);

// True for the failures that count as a miss: the message is not there, or its content is not
// usable text. Failures of the file system itself are not misses.
bool is_miss(int failure_number);

// How a scan ended: past message 65536, after too many missing numbers in a row, on a full
// station table, at a number too large to count on from, or before a message in use.
enum class scan_end {
  last_message_number,
  missing_numbers,
  station_table_full,
  number_too_large,
  message_in_use,
};

// What a dry run is told of each message the scan reads.
struct message_report {
  Text name;                       // as spelled on disk
  std::vector<Text> taken;         // the lines a run appends from it
  long route_lines = 0;            // route lines read at its head
  long lf_lines = 0;               // of them, lines holding an LF, which are never appended
  std::optional<Text> first_line;  // its first line, when that is no route line
  // Still being written (see scan_result::next_number): seconds since it changed.
  std::optional<long long> held_for;
  Text unusable;  // a miss inside it: what was wrong with it; "" otherwise
};
using message_listener = void (*)(const message_report&);

struct scan_result {
  // The number the next run starts from: the last message number (the number of the last
  // message from which a line was read in this run; the stored number when none was), or, when
  // the run met a message that the station may still be writing (empty or ending inside its
  // route lines, and changed within the last ten minutes; never the stored message itself), the
  // number of the first such message, so that the next run reads it again whole.
  float next_number;
  // When the scan ended after too many missing numbers in a row or past message 65536 while the
  // directory holds message files beyond, one line (LF-ended) that says so for standard error:
  //   "talviren: stopped at BB12371.MSG after 250 missing numbers; BB12700.MSG and 3 more were
  //   not read"
  // When the run read no message and the listing holds messages below the stored number but
  // none at or after it (a station that renumbered its messages), one line that says so:
  //   "talviren: no message at or after BB12000.MSG, but BB1.MSG to BB40.MSG are below it:
  //   renumbered? delete MSGNO.FIL to read from the first"
  // When the station table filled, where the scan stopped:
  //   "talviren: 499 stations harvested, stopped at BB140.MSG; the next run goes on from there"
  // When another program held a message open without sharing it, the scan stopped before it:
  //   "talviren: BB3.MSG: in use by another program; the run stopped before it, and the next run
  //   starts there"
  // "" otherwise.
  Text note;
  scan_end how;
  float ended_at;    // missing_numbers: the number tried last; message_in_use: that message
  float miss_limit;  // the misses in a row the scan passed over
  float last_read;   // the last message number (0 when no line was read)
};

// The number "MSGNO.FIL" holds, read at its statement on kCounterChannel as a run reads it; 0 for
// an empty file, and for a missing one, which a run has created empty before it reads.
float read_stored_number();

// Scans from `stored_number` (0: probe first) with the harvest file open on kHarvestChannel,
// capturing into `table`.
// With `listener` (a dry run), nothing is written: the lines a run would append are handed to
// it with the rest of its report, message by message.
scan_result scan_messages(float stored_number, harvest_table& table,
                          message_listener listener = nullptr);
