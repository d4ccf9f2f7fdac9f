#include "lookup_merge.h"

#include <algorithm>
#include <string>

#include "channel.h"
#include "heard_renewal.h"
#include "interruption.h"
#include "lookup_check.h"
#include "lookup_record.h"
#include "merge_steps.h"
#include "missing_lookup_file.h"
#include "ordered_merge.h"
#include "shown_bytes.h"
#include "update_channels.h"

namespace {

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

// The merge in two readings, from the lookup file's first line: the first reading, then the
// second, which writes.
void merge_in_two_readings(merge_state& m) {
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
    if (slot)
      merge_line_of_call(m, slot, line);
    else
      write_line_as_it_stands(m, line);
  }
}

// Drops what the one reading wrote, counted and renewed, and has the lookup file read again from
// its first line: the new lookup file is made again, empty, and the heard file's renewal starts
// again from the top. A renewal given up already (by a failure, or a heard file found not of
// the form) ends as it would have without the restart, whatever the lines: the run says why,
// instead of passing over a failed read or write of the heard file.
void start_again_from_the_top(merge_state& m, const run_files& files) {
  abandon_channel(kNewLookupChannel);
  open_file(files.new_lookup, mode_output, kNewLookupChannel);
  if (m.heard && m.heard->writing) restart_heard_renewal(*m.heard);
  start_merge_afresh(m);
  read_again_from_start(kLookupChannel);
}

// The merge once its files are open: one reading for a lookup file in order, two for any other,
// from the top when the one reading meets a line it does not merge. Tail: the records no line
// came after. A record whose line the second reading did not meet (the file changed between the
// readings) goes there too, so that none is lost. The log takes the records last.
void merge_into_new_lookup_file(merge_state& m, const run_files& files) {
  if (!merge_in_one_reading(m)) {
    start_again_from_the_top(m, files);
    merge_in_two_readings(m);
  }
  place_records_at_tail(m);
  write_taken_records(m);
}

}  // namespace

void merge_lookup_file(const intake_table& table, const run_files& files, merge_counts& counts,
                       heard_renewal* heard) {
  merge_state m(table, counts, heard);
  list_calls(m);
  try {
    open_merge_files(files, counts);
    if (heard) begin_heard_renewal(*heard);
    merge_into_new_lookup_file(m, files);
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
