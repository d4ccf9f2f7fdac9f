#include "harvest_intake.h"

#include <algorithm>
#include <map>
#include <string>

#include "channel.h"
#include "failure.h"
#include "file_ops.h"
#include "interruption.h"
#include "lookup_record.h"
#include "route_abroad.h"
#include "route_normalise.h"
#include "unread_lines.h"
#include "update_channels.h"

namespace {

// Continent designators of stations outside the lookup file's scope, tested as read.
const char* const kForeignDesignators[] = {".EU", ".AF", ".AS", ".OC", ".SA", ".SK"};

// A dry run's note of a dropped line: listed while its reason has room, otherwise counted.
void list_dropped_line(intake_counts& counts, Text line, drop_reason reason) {
  const auto r = static_cast<size_t>(reason);
  if (counts.listed[r] < kDroppedLinesListed) {
    counts.listed[r] = counts.listed[r] + 1;
    counts.dropped_lines.push_back({std::move(line), reason});
  } else {
    counts.unlisted[r] = counts.unlisted[r] + 1;
  }
}

// Where each call of the table stands: its call field and its index in the records.
using call_slots = std::map<std::string, size_t, std::less<>>;

// Puts `record` in the table: in the place of the record of its call when the table holds one
// (true), otherwise after the last (false).
// The call was heard on the latest of its lines' days.
bool take_record(intake_table& table, call_slots& places, Text record, heard_day day) {
  const std::string_view call = call_field_of(record);
  if (const auto found = places.find(call); found != places.end()) {
    table.records[found->second] = std::move(record);
    heard_day& heard = table.heard_days[found->second];
    if (day > heard) heard = day;
    return true;
  }
  places.emplace(std::string(call), table.records.size());
  table.records.push_back(std::move(record));
  table.heard_days.push_back(day);
  return false;
}

// Reads the open harvest into `table` (take_in_harvest).
void read_harvest(intake_table& table, const run_files& files, intake_counts& counts,
                  record_scope scope) {
  call_slots places;
  const heard_day today = run_day();
  while (!at_end(kHarvestChannel)) {
    stop_if_interrupted();
    Text line = read_line(kHarvestChannel);
    refuse_lf_line(line, kHarvestChannel);
    intake_line taken = intake_record_of(line, scope);
    if (taken.reason != drop_reason::none) {
      counts.dropped = counts.dropped + 1;
      if (counts.listing) list_dropped_line(counts, std::move(line), taken.reason);
      continue;
    }
    const heard_day day = is_ready_record(line) ? today : route_line_day(line, today);
    if (take_record(table, places, std::move(taken.record), day)) {
      counts.repeats = counts.repeats + 1;
      continue;
    }
    if (table.count() > kIntakeTableSize - 1) {
      if (!at_end(kHarvestChannel)) {
        counts.left = keep_unread_lines(files, kHarvestChannel);
        table.lines_left = true;
      }
      break;
    }
  }
}

}  // namespace

intake_line intake_record_of(const Text& line, record_scope scope) {
  intake_line taken;
  if (is_ready_record(line)) {
    taken.record = line;
    return taken;
  }
  if (text_left(line, 2) != "R:") {
    taken.reason = drop_reason::not_a_route_line;
    return taken;
  }
  taken.record = text_upper(line);
  // A station of every country takes a line from abroad before the US rules and their filter
  // of other continents.
  const bool from_abroad = scope == record_scope::world && is_line_from_abroad(taken.record);
  if (!from_abroad)
    for (const char* designator : kForeignDesignators)
      if (text_find(line, designator) != 0) {
        taken.reason = reason_on_station(drop_reason::other_continent, taken.record, scope);
        taken.record.clear();
        return taken;
      }
  if (text_find(taken.record, "VESKOR") != 0) {
    taken.record.clear();
    taken.reason = drop_reason::left_out_word;
    return taken;
  }
  if (from_abroad) {
    taken.reason = normalise_line_from_abroad(taken.record);
    return taken;
  }
  taken.reason = normalise_route_line(taken.record);
  if (taken.reason != drop_reason::none)
    taken.reason = reason_on_station(taken.reason, text_upper(line), scope);
  return taken;
}

const Text& intake_table::empty_slot() {
  static const Text kEmpty;
  return kEmpty;
}

void prepare_harvest(const run_files& files) {
  make_harvest_file(files, kHarvestChannel);
}

void take_in_harvest(intake_table& table, const run_files& files, intake_counts& counts,
                     record_scope scope) {
  table = intake_table{};
  const bool listing = counts.listing;
  counts = intake_counts{};
  counts.listing = listing;
  if (!harvest_to_read(files)) return;
  open_file("LOOKUP.IN", mode_input, kHarvestChannel);
  try {
    read_harvest(table, files, counts, scope);
    // Lines after a Ctrl-Z would be lost when the harvest is removed: the run stops first.
    if (const data_end end = data_end_of(kHarvestChannel); data_after_end_mark(end))
      fail_on_data_after_end_mark(kHarvestChannel, end,
                                  counts.dropped + counts.repeats + table.count() + counts.left);
  } catch (...) {
    abandon_channel(kHarvestChannel);  // read only: nothing to write out
    throw;
  }
  close_file(kHarvestChannel);
}

void order_intake_table(intake_table& table) {
  if (table.heard_days.size() != table.records.size()) {
    std::stable_sort(table.records.begin(), table.records.end(),
                     [](const Text& a, const Text& b) { return orders_before(a, b); });
    return;
  }
  // The records and their days move together: the slots in their new order, then both tables
  // rebuilt in it.
  std::vector<size_t> order(table.records.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return orders_before(table.records[a], table.records[b]);
  });
  std::vector<Text> records;
  std::vector<heard_day> days;
  records.reserve(order.size());
  days.reserve(order.size());
  for (const size_t i : order) {
    records.push_back(std::move(table.records[i]));
    days.push_back(table.heard_days[i]);
  }
  table.records = std::move(records);
  table.heard_days = std::move(days);
}
