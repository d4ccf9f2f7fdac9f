// fuzz_station.cpp: whole runs of both programs on a station built from the input.
//
// The input is a station as station_input.h lays it out. talviren runs first, then morskale,
// both in-process, in a station directory made once per process and emptied for every input.
// Afterwards:
//   - talviren kept every byte of LOOKUP.IN before its first Ctrl-Z (the data a reader sees;
//     append writes over a Ctrl-Z near the end), and without a Ctrl-Z it appended whole route
//     lines only, after a CR LF that ends a last line left without its line end;
//   - a failed morskale left HLOOKUP.BB and LOOKUP.IN byte for byte as they were;
//   - after a normal morskale, every line of HLOOKUP.BB is a line of the old one, such a line
//     rewritten as its call field, six blanks and its address text, or a record the intake can
//     make of a harvest line; every old line is still there in one of those forms or replaced by
//     a record for the same call (the same call field); every logged record is one the intake
//     can make;
//   - no line that a run wrote holds a CR or an LF of its own.
// libFuzzer reports crashes, sanitizer findings, escaped exceptions and runs that do not end.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "lookup_record.h"
#include "morskale.h"
#include "route_normalise.h"
#include "station_input.h"
#include "talviren.h"
#include "text.h"

namespace {

// Every record the intake can make of the harvest lines: the ready records as they stand and
// the records of the upper-cased route lines (the filters only take records away).
std::set<Text> intake_records(const std::vector<Text>& harvest) {
  std::set<Text> records;
  for (const Text& line : harvest) {
    if (text_mid(line, 7, 4) == "    ") {
      records.insert(line);
    } else if (text_left(line, 2) == "R:") {
      Text working = text_upper(line);
      normalise_route_line(working);
      if (!working.empty()) records.insert(working);
    }
  }
  return records;
}

// A lookup-file line in the forms the merge may write it: as it stands, or its call field (six
// characters, or seven for the one wide field), six blanks and its address text.
std::vector<Text> line_forms(const Text& line) {
  const Text address = address_text(line);
  return {line, text_join(text_join(kept_call_field(line), text_spaces(6)), address)};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  silence_standard_output();  // the error report goes there; keep it out of the fuzzer's log
  station();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const station_dirs& s = station();
  lay_out_station(s, std::string_view(reinterpret_cast<const char*>(data), size));

  // The harvester: LOOKUP.IN only grows, by whole route lines.
  const std::string harvest_before = read_bytes(s, "LOOKUP.IN").value_or("");
  const int talviren_status = run_program(s, talviren_main);
  check(talviren_status == 0 || talviren_status == 1);
  const std::string harvest = read_bytes(s, "LOOKUP.IN").value_or("");
  const std::string readable_before = harvest_before.substr(0, harvest_before.find('\x1A'));
  check(harvest.compare(0, readable_before.size(), readable_before) == 0);
  if (readable_before.size() == harvest_before.size()) {
    // Without a Ctrl-Z the lines go after the end: whole route lines, nothing else, but for the
    // CR LF that first ends a last line left without its line end (one whose last byte is
    // neither a CR nor an LF).
    std::string appended = harvest.substr(harvest_before.size());
    const bool half_line =
        !harvest_before.empty() && harvest_before.back() != '\r' && harvest_before.back() != '\n';
    if (half_line && !appended.empty()) {
      check(appended.compare(0, 2, "\r\n") == 0 && appended.size() > 2);
      appended.erase(0, 2);
    }
    check(written_as_lines(appended));
    for (size_t from = 0; from < appended.size(); from = appended.find("\r\n", from) + 2)
      check(appended.compare(from, 2, "R:") == 0 && appended[from + 2] >= '0' &&
            appended[from + 2] <= '9');
  }
  if (talviren_status == 0) check(written_as_lines(read_bytes(s, "MSGNO.FIL").value_or("")));

  // The updater.
  const std::optional<std::string> lookup_bytes = read_bytes(s, "HLOOKUP.BB");
  const std::optional<std::vector<Text>> old_lines = read_lines(s, "HLOOKUP.BB");
  const std::optional<std::vector<Text>> harvest_lines = read_lines(s, "LOOKUP.IN");
  const int morskale_status = run_program(s, morskale_main);
  check(morskale_status == 0 || morskale_status == 1);
  if (morskale_status != 0) {
    check(read_bytes(s, "HLOOKUP.BB") == lookup_bytes);
    check(read_bytes(s, "LOOKUP.IN").value_or("") == harvest);
    return 0;
  }
  check(lookup_bytes && old_lines && harvest_lines);  // a normal run has read both files
  check(!read_bytes(s, "HLOOKUP.NEW") && !read_bytes(s, "LOOKUP.TMP"));
  const std::optional<std::string> new_bytes = read_bytes(s, "HLOOKUP.BB");
  check(new_bytes && written_as_lines(*new_bytes));
  check(written_as_lines(read_bytes(s, "NEWADR.IN").value_or("")));
  check(written_as_lines(read_bytes(s, "LOOKUP.IN").value_or("")));
  check(read_bytes(s, "HLOOKUP.OLD") == lookup_bytes);

  const std::set<Text> records = intake_records(*harvest_lines);
  std::set<Text> old_forms;
  for (const Text& line : *old_lines)
    for (const Text& form : line_forms(line)) old_forms.insert(form);
  const std::optional<std::vector<Text>> new_lines = read_lines(s, "HLOOKUP.BB");
  // Lines may go: the later lines of a call the harvest holds are left out. Every other line
  // stays, in one of its forms (below).
  check(new_lines.has_value());
  std::set<Text> have;
  for (const Text& line : *new_lines) {
    check(old_forms.count(line) || records.count(line));
    have.insert(line);
  }
  // Every old line stays in one of its forms, or its call is one the harvest gave a record for
  // and the new file holds that call on a line: the record took its place, or the line repeated
  // the call of an earlier line that stays.
  std::set<Text> harvested_calls, new_calls;
  for (const Text& record : records) harvested_calls.insert(Text(call_field_of(record)));
  for (const Text& line : *new_lines) new_calls.insert(Text(call_field_of(line)));
  for (const Text& line : *old_lines) {
    bool kept = false;
    for (const Text& form : line_forms(line)) kept = kept || have.count(form);
    const Text call(call_field_of(line));
    kept = kept || (harvested_calls.count(call) && new_calls.count(call));
    check(kept);
  }
  const std::optional<std::vector<Text>> logged = read_lines(s, "NEWADR.IN");
  check(logged.has_value());
  for (const Text& line : *logged) check(records.count(line));
  return 0;
}
