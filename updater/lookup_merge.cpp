#include "lookup_merge.h"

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
  Text last_taken = "999999";
  const int count = intake_record_count();

  auto take = [&](const Text& record) {
    write_line(kNewLookupChannel, record);
    last_taken = record;
    write_line(kLogChannel, record);
  };

  Text scratch, rewritten;
  int keyed_index = 0;  // the record whose ordering key is in next_key
  uint64_t next_key = 0;
  while (!at_end(kLookupChannel)) {
    // The line as a view into the input buffer, valid until the next read of the lookup file.
    std::string_view line = read_line_view(kLookupChannel, scratch);
    refuse_lf_line(line);
    bool line_taken_by_record = false;
    // Try records against this line until one waits for a later line.
    while (merge_index <= count) {
      const Text& next = intake_record(merge_index);
      if (same_left(next, last_taken, 6)) {
        merge_index = merge_index + 1;  // repeats the call taken before it
        continue;
      }
      match_kind kind = match_before;
      if (same_left(next, line, 7)) {
        const Text line_text(line);
        Text address = address_text(line_text);
        if (address_text(next) == address) {
          last_taken = next;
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
    if (same_left(record, last_taken, 6)) continue;
    write_line(kLogChannel, record);
    write_line(kNewLookupChannel, record);
    last_taken = record;
  }
}

void rotate_lookup_files() {
  sync_file(kNewLookupChannel);
  sync_file(kLogChannel);
  close_all();
  run_command("DEL HLOOKUP.OLD");
  run_command("RENAME HLOOKUP.BB HLOOKUP.OLD");
  run_command("RENAME HLOOKUP.NEW HLOOKUP.BB");
  if (file_present("HLOOKUP.NEW") || !file_present("HLOOKUP.BB")) {
    // The new lookup file did not take its place: keep the harvest and the old lookup file.
    if (!file_present("HLOOKUP.BB")) run_command("RENAME HLOOKUP.OLD HLOOKUP.BB");
    remove_file_if_present("LOOKUP.TMP");
    fail(kPathFileAccessError);
  }
  sync_current_directory();
  if (harvest_lines_left())
    replace_file("LOOKUP.TMP", "LOOKUP.IN");
  else
    run_command("DEL LOOKUP.IN");
}
