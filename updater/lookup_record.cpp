/*
 * Packs a line's place in the order into one integer, cuts fields out of a line, and finds and
 * words what keeps a line from being a lookup record. Reading loops pass lines through the LF
 * check, then look once at the data's end for a Ctrl-Z with more data after it. Nothing here keeps
 * state between calls.
 */
#include "lookup_record.h"

#include <string>

#include "channel.h"
#include "failure.h"

// Comparing two keys as integers compares the ordering key first and the seventh character last.
// Each text code has nine bits, so one of 512 or more would spill into the field above.
uint64_t lookup_order_key_of_short_line(std::string_view x) {
  return ordering_key_number(x) << 26 | text_code_number(x, 0) << 17 | text_code_number(x, 1) << 8 |
         static_cast<unsigned char>(seventh_call_character(x));
}

// A "." inside the call field is passed over; without a later one the result is empty.
Text address_text(const Text& x) {
  size_t p = x.find('.', kCallFieldLength);
  return p == Text::npos ? Text() : x.substr(p);
}

Text kept_call_field(const Text& line) {
  return Text(call_field_of(line));
}

bool is_ready_record(const Text& line) {
  return text_mid(line, 7, 4) == "    ";
}

void refuse_lf_line(std::string_view line, int channel) {
  if (line.find('\n') != std::string_view::npos)
    fail_described(kBadFileMode, channel_file_name(channel),
                   "a line holds an LF (LF-only line ends?)");
}

bool data_after_end_mark(const data_end& end) {
  return end.at_ctrl_z && end.bytes_after > end.line_end_bytes_after;
}

void fail_on_data_after_end_mark(int channel, const data_end& end, long lines) {
  const long line = end.within_line ? lines : lines + 1;
  fail_described(kBadFileMode, channel_file_name(channel),
                 "line " + std::to_string(line) + ": a Ctrl-Z before the end of the file");
}

record_layout_fault record_layout_fault_of(std::string_view line) {
  // The columns the layout names (to the "." of the wide field), read straight from the line; a
  // line that ends before them is read from a copy with NULs past its end, where it departs.
  constexpr size_t kLayoutColumns = 14;
  char padded[kLayoutColumns] = {};
  const char* at = line.data();
  if (line.size() < kLayoutColumns) {
    line.copy(padded, line.size());
    at = padded;
  }
  // Unsigned, so that bytes above 127 do not compare as negative and pass for a digit.
  auto code = [at](size_t i) { return static_cast<unsigned char>(at[i]); };
  // The wide field: a blank in front of a six-character call whose third character is a letter.
  const size_t width = at[0] == ' ' && code(3) >= 65 && code(6) > 32 ? 7 : 6;
  if (text_left_view(line, 6).find_first_not_of(' ') == std::string_view::npos)
    return {1, "a call"};
  if (code(2) == 0 || code(2) > 57)
    return {3, "the call's digit (a character no higher than \"9\")"};
  // "W6ABC " has width 6 and ends there, so the NUL at index 6 gives column 7.
  if (std::string_view(at + width, kFieldGapLength) != "      ") {
    for (size_t i = width; i < width + kFieldGapLength; ++i)
      if (at[i] != ' ') return {static_cast<int>(i) + 1, "a blank"};
  }
  if (at[width + 6] != '.')
    return {static_cast<int>(width) + 7, "the \".\" that begins the address"};
  return {0, ""};
}

std::string record_layout_problem(std::string_view line) {
  const record_layout_fault fault = record_layout_fault_of(line);
  if (fault.column == 0) return std::string();
  const std::string column = std::to_string(fault.column);
  // A column past the line's end means the fault was met in the NUL padding.
  if (static_cast<size_t>(fault.column) > line.size())
    return "not a lookup record: it ends before column " + column + ", which should be " +
           fault.expected;
  return "not a lookup record: column " + column + " should be " + fault.expected;
}
