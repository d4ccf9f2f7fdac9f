// fuzz_normalise.cpp: route-line normalisation on arbitrary lines.
//
// The input bytes become a route line as the intake hands it over: "R:" put in front when the
// bytes do not begin with it, upper-cased with text_upper, cut to the text limit. No failure may
// escape normalise_route_line (libFuzzer reports an uncaught exception), and every record it
// gives must have the lookup record's layout: a call field of 6 (or, for a blank and a
// six-character call, 7) characters whose column 3 has a code of 57 or less, six blanks, and an
// address field that begins with ".", contains ".USA." and contains an element of two characters
// between two "." that are found in the state-code list; a line from abroad gives a record of the
// same layout, without ".USA.", of at most 127 characters. A line gives a record exactly when the
// normalisation names no reason for rejecting it, and every reason it names has words.
#include <cstddef>
#include <cstdint>

#include "route_abroad.h"
#include "route_normalise.h"
#include "text.h"

namespace {

void check(bool condition) {
  if (!condition) __builtin_trap();
}

bool has_state_element(const Text& address) {
  for (int j = 1; j <= text_len(address) - 3; ++j)
    if (text_code_at(address, j) == '.' && text_code_at(address, j + 3) == '.' &&
        text_find(kStateCodeList, text_mid(address, j + 1, 2)) != 0)
      return true;
  return false;
}

// The layout: a call field of 6 characters (7: a blank and a six-character call) whose column 3
// has a code of 57 or less, six blanks, and an address field that begins with "."; returns the
// address field.
Text check_layout(const Text& record) {
  check(text_len(record) <= kTextLimit);
  check(text_len(record) >= 13);
  // The address field begins with "." in column 13, or in column 14 after the 7-character field.
  int field = 0;
  if (text_code_at(record, 13) == '.') {
    field = 6;
  } else {
    check(text_code_at(record, 14) == '.');
    field = 7;
    check(text_code_at(record, 1) == ' ');
  }
  check(text_code_at(record, 3) <= 57);
  check(text_mid(record, field + 1, 6) == text_spaces(6));
  const Text address = text_mid(record, field + 7);
  check(text_left(address, 1) == ".");
  return address;
}

void check_record(const Text& record) {
  const Text address = check_layout(record);
  check(text_find(address, ".USA.") != 0);
  check(has_state_element(address));
}

// A line from abroad gives a record of the layout, of at most 127 characters, or none with its
// reason.
void check_line_from_abroad(Text line) {
  if (!is_line_from_abroad(line)) return;
  const drop_reason reason = normalise_line_from_abroad(line);
  check((reason == drop_reason::none) == !line.empty());
  if (line.empty()) return;
  check(text_len(line) <= kLongestRecordFromAbroad);
  check_layout(line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Text line(reinterpret_cast<const char*>(data), size);
  if (text_left(line, 2) != "R:") line = "R:" + line;
  line = text_upper(text_left(line, kTextLimit));
  check_line_from_abroad(line);
  const drop_reason reason = normalise_route_line(line);
  check((reason == drop_reason::none) == !line.empty());
  if (reason != drop_reason::none) check(drop_reason_words(reason)[0] != '\0');
  if (!line.empty()) check_record(line);
  return 0;
}
