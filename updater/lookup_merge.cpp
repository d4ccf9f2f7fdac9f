#include "lookup_merge.h"

#include <cstdint>
#include <unordered_set>

#include "channel.h"
#include "command.h"
#include "failure.h"
#include "file_ops.h"
#include "harvest_intake.h"

namespace {

constexpr int kLogChannel = 1;
constexpr int kLookupChannel = 2;
constexpr int kNewLookupChannel = 3;

// How the next record met the current line.
enum match_kind { match_before = 0, match_same_key = 1, match_same_call = 2 };

// The line's call field as the rewrite of an equal line keeps it: seven characters when its
// seventh is not a blank (the one wide call field), otherwise six.
Text call_field(const Text& line) {
  return text_len(line) >= 7 && line[6] != ' ' ? text_left(line, 7) : text_left(line, 6);
}

// The calls (first six characters) this run has taken, written or matched. A record whose
// call is among them is left out: calls that share an ordering key can interleave in the
// table, and a check against the last record taken alone would let one call in twice.
struct taken_calls {
  std::unordered_set<uint64_t> calls;
  // The up to six characters and their count, packed; distinct texts give distinct numbers.
  static uint64_t packed(std::string_view record) {
    std::string_view call = text_left_view(record, 6);
    uint64_t code = 0;
    for (char c : call) code = code << 8 | static_cast<unsigned char>(c);
    return code << 8 | call.size();
  }
  bool has(std::string_view record) const { return calls.count(packed(record)) != 0; }
  void add(std::string_view record) { calls.insert(packed(record)); }
};

}  // namespace

Text address_text(const Text& x) {
  int p = text_find(x, ".");
  return p == 0 ? Text() : text_mid(x, p);
}

void merge_lookup_file() {
  int merge_index = 1;
  open_file("NEWADR.IN", mode_append, kLogChannel);
  open_file("HLOOKUP.BB", mode_input, kLookupChannel);
  open_file("HLOOKUP.NEW", mode_output, kNewLookupChannel);
  // As if a record of call "999999" had been taken before the first.
  taken_calls taken;
  taken.add("999999");
  const int count = intake_record_count();

  auto take = [&](const Text& record) {
    write_line(kNewLookupChannel, record);
    taken.add(record);
    write_line(kLogChannel, record);
  };

  Text scratch, rewritten;
  int keyed_index = 0;    // the record whose ordering key is in next_key
  int checked_index = 0;  // the record last found to repeat no call taken
  uint64_t next_key = 0;
  while (!at_end(kLookupChannel)) {
    // The line as a view into the input buffer, valid until the next read of the lookup file.
    std::string_view line = read_line_view(kLookupChannel, scratch);
    refuse_lf_line(line);
    bool line_taken_by_record = false;
    // Try records against this line until one waits for a later line.
    while (merge_index <= count) {
      const Text& next = intake_record(merge_index);
      // Calls are taken only as the merge index moves on, so one look per record is enough.
      if (checked_index != merge_index) {
        if (taken.has(next)) {
          merge_index = merge_index + 1;  // repeats a call taken already
          continue;
        }
        checked_index = merge_index;
      }
      match_kind kind = match_before;
      if (same_left(next, line, 7)) {
        const Text line_text(line);
        Text address = address_text(line_text);
        if (address_text(next) == address) {
          taken.add(next);
          merge_index = merge_index + 1;
          rewritten = text_join(text_join(call_field(line_text), text_spaces(6)), address);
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
      take(next);
      merge_index = merge_index + 1;
      if (kind == match_same_call) {
        line_taken_by_record = true;
        break;
      }
      if (kind == match_same_key) break;
    }
    if (!line_taken_by_record) write_line(kNewLookupChannel, line);
  }

  // Tail: the records left when the lookup file ends, still without repeated calls.
  for (; merge_index <= count; merge_index = merge_index + 1) {
    const Text& record = intake_record(merge_index);
    if (taken.has(record)) continue;
    write_line(kLogChannel, record);
    write_line(kNewLookupChannel, record);
    taken.add(record);
  }
}

void rotate_lookup_files() {
  sync_file(kNewLookupChannel);
  sync_file(kLogChannel);
  close_all();
  run_command("DEL HLOOKUP.OLD");
  run_command("RENAME HLOOKUP.BB HLOOKUP.OLD");
  // The rename's own outcome tells whether the new lookup file took its place; another file
  // whose name differs only in letter case says nothing about it.
  if (run_command("RENAME HLOOKUP.NEW HLOOKUP.BB") != command_done) {
    // Keep the harvest, and put the old lookup file back when its name is left empty.
    if (!file_present("HLOOKUP.BB")) run_command("RENAME HLOOKUP.OLD HLOOKUP.BB");
    fail(kPathFileAccessError);
  }
  sync_current_directory();
  if (harvest_lines_left())
    replace_file("LOOKUP.TMP", "LOOKUP.IN");
  else
    run_command("DEL LOOKUP.IN");
}
