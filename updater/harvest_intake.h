// harvest_intake.h: reads the harvest file "LOOKUP.IN" into the intake table and orders it.
#pragma once

#include <cstdint>

#include "text.h"

// The intake table holds at most this many records.
constexpr int kIntakeTableSize = 500;

// The ordering key of a record or lookup-file line (its characters 3 to 6) as a number that
// orders exactly as the key does in text order: the up to four bytes, then the key's length.
uint64_t ordering_key_code(std::string_view record);

// Reads "LOOKUP.IN" (created empty when missing) and stores, in harvest order, every line whose
// characters 7 to 10 are blanks as it stands, and the lookup record of every other usable route
// line: lines not beginning "R:", holding ".EU", ".AF", ".AS", ".OC", ".SA" or ".SK", holding
// "VESKOR" in any case, or rejected by the normalisation are dropped. Stops after the 500th
// record; the lines it did not read are copied to "LOOKUP.TMP" and brought to stable storage,
// so the rotation can keep them. A "LOOKUP.TMP" left from an earlier run is deleted first.
// A line holding an LF (a file with LF-only line ends) fails with "Bad file mode".
void take_in_harvest();

// Puts the records in ascending order of ordering key; equal keys keep their harvest order.
void order_intake_table();

// Number of records in the table (0 to 500).
int intake_record_count();

// The record in slot i (1-based); "" for a slot above the record count.
const Text& intake_record(int slot);

// True when the intake stopped with lines left unread (they are in "LOOKUP.TMP").
bool harvest_lines_left();

// Deletes "LOOKUP.TMP" after a failed run, when it is there; a failure to delete it is left for
// the next run's start, which deletes it too.
void discard_unread_lines();

// Empties the table (a fresh run).
void reset_intake();

// Fails with "Bad file mode" when `line` holds an LF: such a "line" is a whole file with LF-only
// line ends, which the programs do not read as lines.
void refuse_lf_line(std::string_view line);
