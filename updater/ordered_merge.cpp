#include "ordered_merge.h"

#include <string_view>
#include <vector>

#include "channel.h"
#include "interruption.h"
#include "lookup_check.h"
#include "lookup_record.h"
#include "update_channels.h"

namespace {

// The one reading: the merge's state, the check that looks at every line, and the stretch held.
struct one_reading {
  explicit one_reading(merge_state& state) : m(state) {
    for (int slot = 1; slot <= m.table.count(); ++slot)
      record_keys.push_back(ordering_key_number(m.table.record(slot)));
  }
  merge_state& m;
  lookup_line_check check;
  std::vector<lookup_problem> problems;
  bool given_up = false;              // a line the one reading does not merge was met
  std::vector<uint64_t> record_keys;  // the ordering_key_number of each slot, in order
  size_t key_at = 0;                  // the first of them not below the last line's key
  uint64_t last_key = 0;              // the ordering_key_number of the last line read
  std::vector<Text> held;             // the stretch held back, in the order of its lines
  uint64_t held_key = 0;              // its ordering_key_number
  size_t held_bytes = 0;
  long held_from = 0;  // the number of its first line
};

one_reading& reading_of(const void* context) {
  return *const_cast<one_reading*>(static_cast<const one_reading*>(context));
}

// Looks at the next line, `line`, as --check does: true when it finds nothing wrong with it;
// false, giving the reading up, when it does. A usual line (read_usual_lines) holds no LF and
// lost no NUL; another lost one when `held_nul`.
bool check_line(one_reading& r, std::string_view line, bool usual, bool held_nul) {
  merge_state& m = r.m;
  m.lines = m.lines + 1;
  const auto number = static_cast<uint64_t>(m.lines);
  const uint64_t order = usual ? r.check.look_at_usual(number, line, r.problems)
                               : r.check.look_at(number, line, held_nul, r.problems);
  if (!r.problems.empty()) {
    r.given_up = true;
    return false;
  }
  r.last_key = order >> 26;  // ordering_key_number(line)
  return true;
}

// True when a record of the table has the ordering key `key`, which is not below the last
// line's.
bool key_has_records(one_reading& r, uint64_t key) {
  const size_t n = r.record_keys.size();
  while (r.key_at < n && r.record_keys[r.key_at] < key) r.key_at = r.key_at + 1;
  return r.key_at < n && r.record_keys[r.key_at] == key;
}

// Holds `line` back, the next line of the stretch; past the bound, gives the reading up.
bool hold_line(one_reading& r, std::string_view line) {
  if (r.held.size() == kHeldStretchLines || r.held_bytes + line.size() > kHeldStretchBytes) {
    r.given_up = true;
    return false;
  }
  if (r.held.empty()) {
    r.held_key = r.last_key;
    r.held_from = r.m.lines;
  }
  r.held.emplace_back(line);
  r.held_bytes = r.held_bytes + line.size();
  return true;
}

// The stretch held, now read whole: the records of its calls wait for their lines, the others
// go before the first line the order puts after them; then the lines as the two readings merge
// them.
void merge_held_stretch(one_reading& r) {
  merge_state& m = r.m;
  for (size_t i = 0; i < r.held.size(); ++i)
    if (const int slot = slot_holding_call_of(m, lookup_order_key(r.held[i])))
      place_of(m, slot).line = r.held_from + static_cast<long>(i);
  for (const Text& line : r.held) {
    place_records_before(m, line);
    if (const int slot = slot_holding_call_of(m, lookup_order_key(line)))
      merge_line_of_call(m, slot, line);
    else
      write_line_as_it_stands(m, line);
  }
  r.held.clear();
  r.held_bytes = 0;
}

// A usual line passes as it stands when no record of the table has its ordering key, no record
// goes before it (the next to place, of another key, orders before the line exactly when its key
// does), and --check finds nothing wrong with it. `context` is the reading. A line whose key
// orders before the last line's is left to check_line, which reports it.
bool line_passes(std::string_view line, const void* context) {
  one_reading& r = reading_of(context);
  const uint64_t key = ordering_key_number(line);
  if (key < r.last_key || key_has_records(r, key)) return false;
  const merge_state& m = r.m;
  if (m.next < r.record_keys.size() && r.record_keys[m.next] < key) return false;
  if (!check_line(r, line, true, false)) return false;
  renew_heard_entry(m, line, 0);
  return true;
}

// A usual line of the stretch held is held too, when --check finds nothing wrong with it.
bool line_held(std::string_view line, const void* context) {
  one_reading& r = reading_of(context);
  if (ordering_key_number(line) != r.held_key) return false;
  return check_line(r, line, true, false) && hold_line(r, line);
}

// The next line, read on its own: it ends the stretch held when it has another key, and then
// passes, or begins a stretch to hold.
void merge_next_line(one_reading& r, Text& scratch) {
  const long nul_bytes = nul_bytes_dropped(kLookupChannel);
  const std::string_view line = read_line_view(kLookupChannel, scratch);
  if (!check_line(r, line, false, nul_bytes_dropped(kLookupChannel) != nul_bytes)) return;
  if (!r.held.empty() && r.last_key != r.held_key) merge_held_stretch(r);
  if (!r.held.empty() || key_has_records(r, r.last_key)) {
    hold_line(r, line);
    return;
  }
  place_records_before(r.m, line);
  write_line_as_it_stands(r.m, line);
}

}  // namespace

bool merge_in_one_reading(merge_state& m) {
  one_reading r(m);
  Text scratch;
  while (!at_end(kLookupChannel)) {
    stop_if_interrupted();  // between the runs of lines
    // Most lines are usual ones: those that pass are copied in runs from the input buffer to the
    // output buffer, those of a stretch held looked at there.
    if (r.held.empty()) {
      next_record_to_place(m);
      copy_usual_lines(kLookupChannel, kNewLookupChannel, line_passes, &r);
    } else {
      read_usual_lines(kLookupChannel, line_held, &r);
    }
    if (r.given_up) return false;
    if (at_end(kLookupChannel)) break;
    merge_next_line(r, scratch);
    if (r.given_up) return false;
  }
  // Lines after a Ctrl-Z: the two readings refuse the file.
  if (data_after_end_mark(data_end_of(kLookupChannel))) return false;
  if (!r.held.empty()) merge_held_stretch(r);
  return true;
}
