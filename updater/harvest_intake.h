// harvest_intake.h: reads the harvest file "LOOKUP.IN" into the intake table and orders it.
#pragma once

#include <vector>

#include "text.h"

// The intake table holds at most this many records.
constexpr int kIntakeTableSize = 500;

// The records of one run, in harvest order until ordered. Owned by the run; starts empty.
struct intake_table {
  std::vector<Text> records;  // slot i (1-based) is records[i - 1]
  bool lines_left = false;    // the intake stopped with lines unread (they are in "LOOKUP.TMP")

  int count() const { return static_cast<int>(records.size()); }
  // The record in slot i (1-based); "" for a slot above the record count.
  const Text& record(int slot) const;
};

// Reads "LOOKUP.IN" (created empty when missing) into `table`, in harvest order: every ready
// record as it stands, and the lookup record of every other usable route line; lines not
// beginning "R:", holding ".EU", ".AF", ".AS", ".OC", ".SA" or ".SK", holding "VESKOR" in any
// case, or rejected by the normalisation are dropped. Stops after the 500th record; the lines
// it did not read are kept in "LOOKUP.TMP" (see rotation.h). A line holding an LF fails with
// "Bad file mode".
void take_in_harvest(intake_table& table);

// Puts the records in ascending order of ordering key; equal keys keep their harvest order.
void order_intake_table(intake_table& table);
