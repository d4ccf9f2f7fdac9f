#include "lookup_merge.h"

#include <cstdint>
#include <unordered_set>

#include "channel.h"
#include "interruption.h"
#include "lookup_record.h"
#include "missing_lookup_file.h"
#include "update_channels.h"

namespace {

// How the next record met the current line.
enum match_kind { match_before = 0, match_same_key = 1, match_same_call = 2 };

// The calls this run has taken, written or matched. A record whose call is among them is left
// out: calls that share an ordering key can interleave in the table, and a check against the
// last record taken alone would let one call in twice.
struct taken_calls {
  std::unordered_set<uint64_t> calls;
  bool has(std::string_view record) const { return calls.count(call_code(record)) != 0; }
  void add(std::string_view record) { calls.insert(call_code(record)); }
};

// A lookup-file line passes as it stands when its ordering key is lower than `*context`: the
// next record's key, or one above every key when no record is left.
bool line_passes(std::string_view line, const void* context) {
  return ordering_key_code(line) < *static_cast<const uint64_t*>(context);
}

// Above every ordering key, which is at most five bytes.
constexpr uint64_t kAboveEveryKey = UINT64_MAX;

// Counts a record the merge has just logged, and lists it when the caller asked for the list.
void note_logged(merge_counts& counts, int slot, const std::string_view* replaced) {
  if (replaced)
    counts.changed = counts.changed + 1;
  else
    counts.added = counts.added + 1;
  if (counts.listing)
    counts.logged.push_back({slot, replaced != nullptr, replaced ? Text(*replaced) : Text()});
}

// True when the first record from `index` on whose call is not taken yet holds the call field
// of `line`.
bool next_untaken_has_call_of(const intake_table& table, const taken_calls& taken, int index,
                              std::string_view line) {
  for (; index <= table.count(); ++index) {
    const Text& record = table.record(index);
    if (!taken.has(record)) return same_call_field(record, line);
  }
  return false;
}

// Opens the merge's three files on their channels, in this order; a dry run opens the station's
// first, as a run would.
void open_merge_files(const run_files& files) {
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
    if (files.dry_run)
      for (const merge_file& f : opened)
        open_station_file(files, f.station_name, f.mode, f.channel);
    for (const merge_file& f : opened) open_file(f.name, f.mode, f.channel);
  } catch (const Failure& f) {
    // Only the lookup file is opened for input, so only it can be missing: that failure is
    // raised again saying what to do.
    if (f.number == kFileNotFound) fail_lookup_file_missing(f);
    throw;
  }
}

}  // namespace

void merge_lookup_file(const intake_table& table, const run_files& files, merge_counts& counts) {
  int merge_index = 1;
  open_merge_files(files);
  // As if a record of call "999999" had been taken before the first.
  taken_calls taken;
  taken.add("999999");
  const int count = table.count();
  // `replaced`: the line the record takes the place of, if any.
  auto take = [&](const Text& record, const std::string_view* replaced) {
    write_line(kNewLookupChannel, record);
    taken.add(record);
    write_line(kLogChannel, record);
    note_logged(counts, merge_index, replaced);
  };

  Text scratch, rewritten;
  int keyed_index = 0;    // the record whose ordering key is in next_key
  int checked_index = 0;  // the record last found to repeat no call taken
  uint64_t next_key = 0;
  long lines = 0;  // lines of the lookup file read
  while (!at_end(kLookupChannel)) {
    stop_if_interrupted();  // between the runs of lines that pass as they stand
    // Most lines pass unchanged: they go from the input buffer to the output buffer in runs,
    // once the next record is known (skipping, as the loop below does, records of calls taken).
    while (merge_index <= count && checked_index != merge_index) {
      if (taken.has(table.record(merge_index))) {
        counts.repeats = counts.repeats + 1;
        merge_index = merge_index + 1;
      } else {
        checked_index = merge_index;
      }
    }
    if (merge_index <= count && keyed_index != merge_index) {
      keyed_index = merge_index;
      next_key = ordering_key_code(table.record(merge_index));
    }
    // A line whose key is lower than the next record's passes as it stands: the record neither
    // goes before it nor can hold its call (the same call would be the same key). With no
    // record left every line passes.
    const uint64_t passing_below = merge_index <= count ? next_key : kAboveEveryKey;
    lines =
        lines + copy_usual_lines(kLookupChannel, kNewLookupChannel, line_passes, &passing_below);
    if (at_end(kLookupChannel)) break;

    // The line as a view into the input buffer, valid until the next read of the lookup file.
    std::string_view line = read_line_view(kLookupChannel, scratch);
    lines = lines + 1;
    refuse_lf_line(line, kLookupChannel);
    bool line_taken_by_record = false;
    // Try records against this line until one waits for a later line.
    while (merge_index <= count) {
      const Text& next = table.record(merge_index);
      // Calls are taken only as the merge index moves on, so one look per record is enough.
      if (checked_index != merge_index) {
        if (taken.has(next)) {
          counts.repeats = counts.repeats + 1;
          merge_index = merge_index + 1;  // repeats a call taken already
          continue;
        }
        checked_index = merge_index;
      }
      match_kind kind = match_before;
      if (same_call_field(next, line)) {
        const Text line_text(line);
        Text address = address_text(line_text);
        if (address_text(next) == address) {
          counts.equal = counts.equal + 1;
          taken.add(next);
          merge_index = merge_index + 1;
          rewritten = text_join(text_join(kept_call_field(line_text), text_spaces(kFieldGapLength)),
                                address);
          line = rewritten;
          break;
        }
        kind = match_same_call;
      } else {
        if (keyed_index != merge_index) {
          keyed_index = merge_index;
          next_key = ordering_key_code(next);
        }
        uint64_t line_key = ordering_key_code(line);
        if (next_key > line_key) break;
        if (next_key == line_key) {
          if (text_left_view(next, 2) > text_left_view(line, 2)) break;
          kind = match_same_key;
        }
      }
      take(next, kind == match_same_call ? &line : nullptr);
      merge_index = merge_index + 1;
      if (kind == match_same_call) {
        line_taken_by_record = true;
        break;
      }
      // After a record that goes before a line of its own key, the following records meet the
      // next line only; but one for this line's own call meets this line, or it would pass the
      // line and leave the call in the file twice.
      if (kind == match_same_key && !next_untaken_has_call_of(table, taken, merge_index, line))
        break;
    }
    if (!line_taken_by_record) write_line(kNewLookupChannel, line);
  }
  // Lines after a Ctrl-Z would be lost to the new lookup file.
  if (const data_end end = data_end_of(kLookupChannel); data_after_end_mark(end))
    fail_on_data_after_end_mark(kLookupChannel, end, lines);

  // Tail: the records left when the lookup file ends, still without repeated calls.
  for (; merge_index <= count; merge_index = merge_index + 1) {
    const Text& record = table.record(merge_index);
    if (taken.has(record)) {
      counts.repeats = counts.repeats + 1;
      continue;
    }
    take(record, nullptr);
  }
}

void finish_merge(const run_files& files) {
  if (files.dry_run) {
    for (int channel : {kLogChannel, kLookupChannel, kNewLookupChannel}) abandon_channel(channel);
    return;
  }
  sync_file(kNewLookupChannel);
  sync_file(kLogChannel);
  // A log this run created must keep its name through a power cut that keeps the new lookup
  // file: the rotation syncs the directory once the backup is in place, before the new lookup
  // file takes the old one's place, and that brings the log's entry to the disk too.
  close_all();
}
