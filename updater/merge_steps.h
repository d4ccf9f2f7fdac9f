// merge_steps.h: the state of one merge of the intake table into the lookup file, and the steps
// that write the new lookup file, shared by the merge's two ways of reading the lookup file (the
// one reading of a file in order, ordered_merge.h, and the two readings of any file,
// lookup_merge.cpp). Every step writes the new lookup file on kNewLookupChannel and raises the
// channel's failures; the log is written once the merge is done (write_taken_records).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "harvest_intake.h"
#include "heard_renewal.h"
#include "lookup_merge.h"

// What the merge knows of the call of a record it merges.
struct call_place {
  long line = 0;        // the first line of the lookup file holding the call; 0 when none does
                        // (or, in the one reading, none read so far)
  bool placed = false;  // the record, or the equal line that stands for it, is written
};

// One merge: the table, what is known of its calls, and where the reading stands among them.
struct merge_state {
  merge_state(const intake_table& t, merge_counts& c, heard_renewal* h)
      : table(t), counts(c), heard(h) {}
  const intake_table& table;
  merge_counts& counts;
  heard_renewal* heard;            // the heard file written beside, or null
  std::vector<uint64_t> keys;      // the lookup_order_key of each slot, in order (keys[slot - 1])
  std::vector<call_place> places;  // by slot (places[slot - 1])
  size_t found_at = 0;             // the look-up's place among `keys` (slot_holding_call_of)
  long lines = 0;                  // lines read in this reading
  std::vector<int> taken;          // the slots written, in the order the log takes them
  // The second of the two readings.
  std::vector<int> by_line;  // the slots whose call stands on a line, in the order of the lines
  size_t next_by_line = 0;   // by_line[next_by_line] is the next of them to meet
  long repeat_lines = 0;     // lines still to meet that repeat the call of an earlier line
  size_t next = 0;           // slot next + 1 is the next record to place by the order
};

call_place& place_of(merge_state& m, int slot);

// Sets up the merge of `m.table`, whose records hold each call once: keys and places.
void list_calls(merge_state& m);

// Forgets all the merge did and counted (the counts' `listing` and `new_lookup_made` stay), for
// a merge that starts again from the lookup file's first line.
void start_merge_afresh(merge_state& m);

// The slot of the merged record that holds the call of the line whose lookup_order_key is
// `line`, or 0 when none does. The lines come mostly in the order, so the place found for one
// line is kept, and sought again (by halving) only when a line falls outside the gap between the
// two records around it.
int slot_holding_call_of(merge_state& m, uint64_t line);

// Writes the heard file's entry of `line`, the next line of the new lookup file, which holds
// the call of the merged record of `slot` (0 for none); a record whose call no line of the
// lookup file holds (as far as the merge knows, which for a record written is the whole file)
// takes the entry of a call new to it.
void renew_heard_entry(const merge_state& m, std::string_view line, int slot);

// The next record to place by the order, 0 when none is left: the first in the table whose
// call stands on no line of the lookup file known so far (a call that does waits for its line)
// and that is not written yet. Leaves `m.next` at it.
int next_record_to_place(merge_state& m);

// Before `line`, the records the order puts before it.
void place_records_before(merge_state& m, std::string_view line);

// A line holding the call of the record of `slot`: the first such line takes the record, or
// stays when the record is equal to it (written as call field, six blanks and address text);
// a later one is left out.
void merge_line_of_call(merge_state& m, int slot, std::string_view line);

// Writes `line`, which takes no record, as it stands.
void write_line_as_it_stands(merge_state& m, std::string_view line);

// After the last line: the records no line came after, in the order of the table.
void place_records_at_tail(merge_state& m);

// Appends the records written to the log, in the order they were written.
void write_taken_records(const merge_state& m);
