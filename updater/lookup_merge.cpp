#include "lookup_merge.h"

#include <algorithm>
#include <string>

#include "channel.h"
#include "heard_renewal.h"
#include "interruption.h"
#include "lookup_check.h"
#include "lookup_record.h"
#include "missing_lookup_file.h"
#include "shown_bytes.h"
#include "update_channels.h"

namespace {

// What the merge knows of the call of a record it merges.
struct call_place {
  long line = 0;        // the first line of the lookup file holding the call; 0 when none does
  bool placed = false;  // the record, or the equal line that stands for it, is written
};

// One merge: the table, what the first reading of the lookup file learnt of its calls, and
// where each reading stands among them.
struct merge_state {
  const intake_table& table;
  merge_counts& counts;
  heard_renewal* heard;            // the heard file written beside, or null
  std::vector<uint64_t> keys;      // the lookup_order_key of each slot, in order (keys[slot - 1])
  std::vector<call_place> places;  // by slot (places[slot - 1])
  size_t found_at = 0;             // the look-up's place among `keys` (slot_holding_call_of)
  long lines = 0;                  // lines read in this reading
  // The second reading.
  std::vector<int> by_line;  // the slots whose call stands on a line, in the order of the lines
  size_t next_by_line = 0;   // by_line[next_by_line] is the next of them to meet
  long repeat_lines = 0;     // lines still to meet that repeat the call of an earlier line
  size_t next = 0;           // slot next + 1 is the next record to place by the order
};

call_place& place_of(merge_state& m, int slot) {
  return m.places[static_cast<size_t>(slot) - 1];
}

// Sets up the merge of `table`, whose records hold each call once.
void list_calls(merge_state& m) {
  m.places.assign(static_cast<size_t>(m.table.count()), call_place{});
  for (int slot = 1; slot <= m.table.count(); ++slot)
    m.keys.push_back(lookup_order_key(m.table.record(slot)));
}

// The slot of the merged record that holds the call of the line whose lookup_order_key is
// `line`, or 0 when none does. The lines come mostly in the order, so the place found for one
// line is kept, and sought again (by halving) only when a line falls outside the gap between the
// two records around it.
int slot_holding_call_of(merge_state& m, uint64_t line) {
  size_t& at = m.found_at;
  const size_t n = m.keys.size();
  if ((at < n && m.keys[at] < line) || (at > 0 && m.keys[at - 1] >= line))
    at = static_cast<size_t>(std::lower_bound(m.keys.begin(), m.keys.end(), line) - m.keys.begin());
  return at < n && m.keys[at] == line ? static_cast<int>(at) + 1 : 0;
}

// Writes the heard file's entry of `line`, the next line of the new lookup file, which holds
// the call of the merged record of `slot` (0 for none).
void renew_heard_entry(const merge_state& m, std::string_view line, int slot) {
  if (!m.heard) return;
  if (!slot) {
    renew_entry_of_line(*m.heard, line, std::nullopt);
    return;
  }
  const size_t i = static_cast<size_t>(slot) - 1;
  const heard_day heard_now =
      i < m.table.heard_days.size() ? m.table.heard_days[i] : m.heard->today;
  // A call no line of the lookup file held is new to it.
  if (m.places[i].line == 0)
    renew_entry_of_new_call(*m.heard, line, heard_now);
  else
    renew_entry_of_line(*m.heard, line, heard_now);
}

// The line for standard error about `problem` of line `number` of the lookup file.
std::string lookup_warning_line(long number, const lookup_problem& problem) {
  return "morskale: " + shown_name(channel_file_name(kLookupChannel)) + ":" +
         std::to_string(number) + ": " + problem.what + " (the run went through; morskale " +
         (problem.sortable ? "--sort puts it right"
                           : "--check lists every problem; once each line is a record, "
                             "morskale --sort puts the file right") +
         ")\n";
}

// The first reading: the merge's state, and the check that finds what the warning names.
struct first_reading {
  merge_state& m;
  lookup_line_check check;
  std::vector<lookup_problem> problems;
};

// Notes of the next line, `line` (`held_nul` when its read dropped a NUL), where it holds a
// merged record's call, and until a first problem is found, what --check would report of it.
void learn_line(first_reading& r, std::string_view line, bool held_nul) {
  merge_state& m = r.m;
  m.lines = m.lines + 1;
  if (m.counts.lookup_warning.empty()) {
    r.check.look_at(static_cast<uint64_t>(m.lines), line, held_nul, r.problems);
    if (!r.problems.empty())
      m.counts.lookup_warning = lookup_warning_line(m.lines, r.problems.front());
  }
  if (const int slot = slot_holding_call_of(m, lookup_order_key(line))) {
    call_place& place = place_of(m, slot);
    if (place.line == 0) {
      place.line = m.lines;
      m.by_line.push_back(slot);
    } else {
      m.repeat_lines = m.repeat_lines + 1;
    }
  }
}

// learn_line for a usual line, which holds no LF and lost no NUL; `context` is the reading.
bool learn_usual_line(std::string_view line, const void* context) {
  learn_line(*const_cast<first_reading*>(static_cast<const first_reading*>(context)), line, false);
  return true;
}

// The first reading: notes the first line of every merged record's call, how many later lines
// repeat such a call, and the first problem --check would report (the warning for the sysop).
// Fails as the merge would on a line holding an LF or a Ctrl-Z with data after it, before
// anything is written.
void learn_lookup_file(merge_state& m) {
  first_reading r{m, {}, {}};
  Text scratch;
  long nul_bytes = 0;
  while (!at_end(kLookupChannel)) {
    // Most lines are usual ones, looked at in runs where they lie in the input buffer.
    read_usual_lines(kLookupChannel, learn_usual_line, &r);
    if (at_end(kLookupChannel)) break;
    const std::string_view line = read_line_view(kLookupChannel, scratch);
    refuse_lf_line(line, kLookupChannel);
    const long nul_now = nul_bytes_dropped(kLookupChannel);
    learn_line(r, line, nul_now != nul_bytes);
    nul_bytes = nul_now;
  }
  // Lines after a Ctrl-Z would be lost to the new lookup file.
  if (const data_end end = data_end_of(kLookupChannel); data_after_end_mark(end))
    fail_on_data_after_end_mark(kLookupChannel, end, m.lines);
}

// In the second reading, the slot of the merged record whose call the line numbered `number`
// (the next line) holds, or 0: known by its number where it is the call's first line, looked up
// while lines that repeat a call are still to come. (A line the first reading did not see there,
// in a file changed between the readings, takes no record; the record goes to the tail.)
int slot_of_line(merge_state& m, long number, std::string_view line) {
  if (m.next_by_line < m.by_line.size()) {
    const int slot = m.by_line[m.next_by_line];
    if (place_of(m, slot).line == number) {
      m.next_by_line = m.next_by_line + 1;
      return same_call_field(m.table.record(slot), line) ? slot : 0;
    }
  }
  return m.repeat_lines > 0 ? slot_holding_call_of(m, lookup_order_key(line)) : 0;
}

// True when the next line of the second reading is the first line of a merged record's call.
bool next_line_holds_a_call(const merge_state& m) {
  return m.next_by_line < m.by_line.size() &&
         m.places[static_cast<size_t>(m.by_line[m.next_by_line]) - 1].line == m.lines + 1;
}

// The next record to place by the order, 0 when none is left: the first in the table whose
// call stands on no line of the lookup file (a call that does waits for its line) and that is
// not written yet.
int next_record_to_place(merge_state& m) {
  while (m.next < m.keys.size()) {
    const int slot = static_cast<int>(m.next) + 1;
    const call_place& p = place_of(m, slot);
    if (p.line == 0 && !p.placed) return slot;
    m.next = m.next + 1;
  }
  return 0;
}

// Writes the record of `slot` to the new lookup file and the log, in place of `replaced` when
// given, and counts it (lists it too, when asked).
void take(merge_state& m, int slot, const std::string_view* replaced) {
  const Text& record = m.table.record(slot);
  write_line(kNewLookupChannel, record);
  write_line(kLogChannel, record);
  renew_heard_entry(m, record, slot);
  place_of(m, slot).placed = true;
  merge_counts& counts = m.counts;
  if (replaced)
    counts.changed = counts.changed + 1;
  else
    counts.added = counts.added + 1;
  if (counts.listing)
    counts.logged.push_back({slot, replaced != nullptr, replaced ? Text(*replaced) : Text(), 0});
}

// Lists a lookup-file line left out because it repeats the call of line `kept_line`, while the
// list has room; counts it after that.
void list_left_out_line(merge_counts& counts, std::string_view line, long kept_line) {
  if (counts.repeats_listed == kDroppedLinesListed) {
    counts.repeats_unlisted = counts.repeats_unlisted + 1;
    return;
  }
  counts.repeats_listed = counts.repeats_listed + 1;
  counts.logged.push_back({0, false, Text(line), kept_line});
}

// Before `line`, the records the order puts before it.
void place_records_before(merge_state& m, std::string_view line) {
  while (const int slot = next_record_to_place(m)) {
    if (!orders_before(m.table.record(slot), line)) return;
    take(m, slot, nullptr);
  }
}

// A line holding the call of the record of `slot`: the first such line takes the record, or
// stays when the record is equal to it (written as call field, six blanks and address text);
// a later one is left out.
void merge_line_of_call(merge_state& m, int slot, std::string_view line) {
  call_place& place = place_of(m, slot);
  if (place.placed) {
    m.repeat_lines = m.repeat_lines - 1;
    if (m.counts.listing) list_left_out_line(m.counts, line, place.line);
    return;
  }
  const Text line_text(line);
  const Text address = address_text(line_text);
  if (address_text(m.table.record(slot)) != address) {
    take(m, slot, &line);
    return;
  }
  place.placed = true;
  m.counts.equal = m.counts.equal + 1;
  const Text kept =
      text_join(text_join(kept_call_field(line_text), text_spaces(kFieldGapLength)), address);
  write_line(kNewLookupChannel, kept);
  renew_heard_entry(m, kept, slot);
}

// A lookup-file line passes as it stands when no record goes before it and it holds no call of
// the table. `context` is the merge's own state, which the copy hands back; the lines that pass
// are counted there.
bool line_passes(std::string_view line, const void* context) {
  merge_state& m = *const_cast<merge_state*>(static_cast<const merge_state*>(context));
  if (next_line_holds_a_call(m)) return false;
  const uint64_t key = lookup_order_key(line);
  if (m.repeat_lines > 0 && slot_holding_call_of(m, key) != 0) return false;
  if (m.next < m.keys.size() && m.keys[m.next] < key) return false;
  m.lines = m.lines + 1;
  // The first reading found no call of the table on this line.
  if (m.heard) renew_heard_entry(m, line, 0);
  return true;
}

// Opens the merge's three files on their channels, in this order; a dry run first looks at the
// station's, in the same order, as a run would open them (look_as_a_run_opens).
void open_merge_files(const run_files& files, merge_counts& counts) {
  const Text lookup = "HLOOKUP.BB";
  const run_files station;
  struct merge_file {
    const Text& station_name;
    const Text& name;
    channel_mode mode;
    int channel;
  };
  const merge_file opened[] = {
      {station.log, files.log, mode_append, kLogChannel},
      {lookup, lookup, mode_input, kLookupChannel},
      {station.new_lookup, files.new_lookup, mode_output, kNewLookupChannel},
  };
  try {
    for (const merge_file& f : opened)
      look_as_a_run_opens(files, f.station_name, f.mode, f.channel);
    for (const merge_file& f : opened) open_file(f.name, f.mode, f.channel);
  } catch (const Failure& f) {
    // Only the lookup file is opened for input, so only it can be missing: that failure is
    // raised again saying what to do.
    if (f.number == kFileNotFound) fail_lookup_file_missing(f);
    throw;
  }
  counts.new_lookup_made = true;
}

// Closes the merge's three channels without writing out: after a failure the log goes back to
// what the run found and the new lookup file goes (morskale.cpp), so nothing they hold is kept.
void abandon_merge_files() {
  for (const int channel : {kLogChannel, kLookupChannel, kNewLookupChannel})
    abandon_channel(channel);
}

// The merge once its files are open: the first reading, then the second, which writes.
void merge_into_new_lookup_file(merge_state& m) {
  learn_lookup_file(m);
  stop_if_interrupted();
  close_file(kLookupChannel);
  open_file("HLOOKUP.BB", mode_input, kLookupChannel);

  m.lines = 0;
  Text scratch;
  while (!at_end(kLookupChannel)) {
    stop_if_interrupted();  // between the runs of lines that pass as they stand
    // Most lines pass as they stand, copied in runs from the input buffer to the output buffer.
    next_record_to_place(m);
    copy_usual_lines(kLookupChannel, kNewLookupChannel, line_passes, &m);
    if (at_end(kLookupChannel)) break;
    // The line as a view into the input buffer, valid until the next read of the lookup file.
    const std::string_view line = read_line_view(kLookupChannel, scratch);
    place_records_before(m, line);
    const int slot = slot_of_line(m, m.lines + 1, line);
    m.lines = m.lines + 1;
    if (slot) {
      merge_line_of_call(m, slot, line);
    } else {
      write_line(kNewLookupChannel, line);
      renew_heard_entry(m, line, slot_holding_call_of(m, lookup_order_key(line)));
    }
  }
  // Tail: the records no line came after. A record whose line the second reading did not meet
  // (the file changed between the readings) goes there too, so that none is lost.
  for (int slot = 1; slot <= m.table.count(); ++slot)
    if (!place_of(m, slot).placed) take(m, slot, nullptr);
}

}  // namespace

void merge_lookup_file(const intake_table& table, const run_files& files, merge_counts& counts,
                       heard_renewal* heard) {
  merge_state m{table, counts, heard, {}, {}, 0, 0, {}, 0, 0, 0};
  list_calls(m);
  try {
    open_merge_files(files, counts);
    if (heard) begin_heard_renewal(*heard);
    merge_into_new_lookup_file(m);
  } catch (...) {
    abandon_merge_files();
    throw;
  }
}

void finish_merge(const run_files& files) {
  try {
    sync_written_file(files, kNewLookupChannel);
    sync_written_file(files, kLogChannel);
  } catch (...) {
    abandon_merge_files();
    throw;
  }
  // A log this run created must keep its name through a power cut that keeps the new lookup
  // file: the rotation syncs the directory once the backup is in place, before the new lookup
  // file takes the old one's place, and that brings the log's entry to the disk too. The log
  // closes first and the new lookup file last; each is closed even when another's close fails.
  Failure first{0, 0};
  for (const int channel : {kLogChannel, kLookupChannel, kNewLookupChannel}) {
    try {
      close_file(channel);
    } catch (const Failure& f) {
      if (!first.number) first = f;
    }
  }
  if (first.number) throw first;
}
