/*
 * Writes the new lookup file line by line from two ordered sources, the lookup file's lines and
 * the table's records, tied together by `merge_state`. `list_calls` must run first, because the
 * other steps index `keys` and `places` by slot. A record reaches the file through `take`, whose
 * `placed` mark keeps later steps from writing it twice, and whose `taken` list gives the log its
 * order.
 */
#include "merge_steps.h"

#include <algorithm>
#include <optional>

#include "channel.h"
#include "lookup_record.h"
#include "update_channels.h"

// Slots count from 1. Slot 0 stands for no record and must not come here, as the subtraction would
// wrap around.
call_place& place_of(merge_state& m, int slot) {
  return m.places[static_cast<size_t>(slot) - 1];
}

void list_calls(merge_state& m) {
  m.places.assign(static_cast<size_t>(m.table.count()), call_place{});
  m.keys.clear();
  for (int slot = 1; slot <= m.table.count(); ++slot)
    m.keys.push_back(lookup_order_key(m.table.record(slot)));
}

void start_merge_afresh(merge_state& m) {
  // The kept flags are copied out before `m.counts` is overwritten. `keys` stays as it is, since
  // it depends on the table alone.
  merge_counts fresh;
  fresh.listing = m.counts.listing;
  fresh.new_lookup_made = m.counts.new_lookup_made;
  m.counts = std::move(fresh);
  m.places.assign(m.places.size(), call_place{});
  m.found_at = 0;
  m.lines = 0;
  m.taken.clear();
  m.by_line.clear();
  m.next_by_line = 0;
  m.repeat_lines = 0;
  m.next = 0;
}

int slot_holding_call_of(merge_state& m, uint64_t line) {
  size_t& at = m.found_at;
  const size_t n = m.keys.size();
  if ((at < n && m.keys[at] < line) || (at > 0 && m.keys[at - 1] >= line))
    at = static_cast<size_t>(std::lower_bound(m.keys.begin(), m.keys.end(), line) - m.keys.begin());
  return at < n && m.keys[at] == line ? static_cast<int>(at) + 1 : 0;
}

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

int next_record_to_place(merge_state& m) {
  while (m.next < m.keys.size()) {
    const int slot = static_cast<int>(m.next) + 1;
    const call_place& p = place_of(m, slot);
    // The slot returned is not stepped over, so the same one comes back until `take` marks it
    // placed.
    if (p.line == 0 && !p.placed) return slot;
    m.next = m.next + 1;
  }
  return 0;
}

namespace {

// Writes the record of `slot` to the new lookup file, for the log, in place of `replaced` when
// given, and counts it (lists it too, when asked).
void take(merge_state& m, int slot, const std::string_view* replaced) {
  const Text& record = m.table.record(slot);
  write_line(kNewLookupChannel, record);
  m.taken.push_back(slot);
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

}  // namespace

void place_records_before(merge_state& m, std::string_view line) {
  while (const int slot = next_record_to_place(m)) {
    // A record with the line's own call does not order before it, so it stops the loop too.
    if (!orders_before(m.table.record(slot), line)) return;
    take(m, slot, nullptr);
  }
}

void merge_line_of_call(merge_state& m, int slot, std::string_view line) {
  call_place& place = place_of(m, slot);
  // Already placed means an earlier line settled this call, so `place.line` names the line kept.
  if (place.placed) {
    m.repeat_lines = m.repeat_lines - 1;
    if (m.counts.listing) list_left_out_line(m.counts, line, place.line);
    return;
  }
  const Text line_text(line);
  const Text address = address_text(line_text);
  // The calls are known to match, so only the addresses decide.
  if (address_text(m.table.record(slot)) != address) {
    take(m, slot, &line);
    return;
  }
  // An equal line is respaced, not copied: " Q0ABC.CA.USA.NA" becomes " Q0ABC      .CA.USA.NA". It
  // does not join `taken`, so it stays out of the log.
  place.placed = true;
  m.counts.equal = m.counts.equal + 1;
  const Text kept =
      text_join(text_join(kept_call_field(line_text), text_spaces(kFieldGapLength)), address);
  write_line(kNewLookupChannel, kept);
  renew_heard_entry(m, kept, slot);
}

void write_line_as_it_stands(merge_state& m, std::string_view line) {
  write_line(kNewLookupChannel, line);
  renew_heard_entry(m, line, slot_holding_call_of(m, lookup_order_key(line)));
}

void place_records_at_tail(merge_state& m) {
  // Tests `placed` alone, so a record whose `line` is set but which was never written is still
  // added here.
  for (int slot = 1; slot <= m.table.count(); ++slot)
    if (!place_of(m, slot).placed) take(m, slot, nullptr);
}

void write_taken_records(const merge_state& m) {
  for (const int slot : m.taken) write_line(kLogChannel, m.table.record(slot));
}
