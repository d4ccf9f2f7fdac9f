// lookup_record.h: the layout of a lookup record, one line of the lookup file "HLOOKUP.BB".
//
// A record is the call field (the station call aligned so that column 3 holds its digit, padded
// with blanks to 6 characters; 7 characters in the one case of a six-character call whose third
// character is a letter), six blanks, and the hierarchical address (".#SOCAL.CA.USA.NA"):
//   " Q0ABC      .#SOCAL.CA.USA.NA"
// The lookup file is ordered by the ordering key, characters 3 to 6. Everything here also takes
// lines that are not records (lines of a hand-edited lookup file), as noted.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "channel.h"
#include "text.h"

// Characters of the call field, and the blanks between it and the address.
constexpr int kCallFieldLength = 6;
constexpr int kFieldGapLength = 6;

// The seventh character of the call field: the text's seventh character when it belongs to the
// call (the one wide call field), a blank when the call field has six characters (the text ends
// there, or a blank or the address's "." follows the call).
inline char seventh_call_character(std::string_view x) {
  return x.size() >= 7 && x[6] != ' ' && x[6] != '.' ? x[6] : ' ';
}

// The call field of a record or line, the call as the merge and the check compare calls
// everywhere: its first six characters (fewer in a shorter line), and the seventh where it
// belongs to the call. " N0CAL", " N0CALL" and " N0CALM" are three calls.
inline std::string_view call_field_of(std::string_view x) {
  return text_left_view(x, seventh_call_character(x) != ' ' ? 7 : kCallFieldLength);
}

// Character `i` (from 0) of `x` as its code + 1, 0 where `x` has none: texts compare as the
// sequences of these numbers do, a shorter text before its own extensions.
inline uint64_t text_code_number(std::string_view x, size_t i) {
  return i < x.size() ? static_cast<unsigned char>(x[i]) + 1u : 0;
}

// The ordering key, characters 3 to 6, as one number of four text_code_number of nine bits:
// ordering keys compare as their numbers do.
inline uint64_t ordering_key_number(std::string_view x) {
  return text_code_number(x, 2) << 27 | text_code_number(x, 3) << 18 | text_code_number(x, 4) << 9 |
         text_code_number(x, 5);
}

// The lookup file's order, the one rule the intake sorts by, the merge inserts a new call by and
// the sort restores: the ordering key (characters 3 to 6: the call's digit and suffix), then the
// first two characters, then the seventh call character (a blank for a six-character field, so
// " N0CAL" before " N0CALL"). The key and the first two compare as texts (unsigned bytes, a
// shorter text before its own extensions). As one number: `a` orders before `b` exactly when
// lookup_order_key(a) < lookup_order_key(b), and the two hold the same call field when the
// numbers are equal; the number shifted right by 26 is ordering_key_number(x). A loop that
// compares one line with many records takes the line's number once.
//   " N0CAL" before " N0CALL" before " K6ABC" before " W6ABC" before "KA6ABC" before " Q6ABD"
// Inlined always: the merge takes it for every line of the lookup file, and the optimiser of the
// whole program, out of room, would leave a call.
uint64_t lookup_order_key_of_short_line(std::string_view x);  // for fewer than 7 characters
[[gnu::always_inline]] inline uint64_t lookup_order_key(std::string_view x) {
  if (x.size() < 7) return lookup_order_key_of_short_line(x);
  // Every character the order takes is there: no look at the line's length for each.
  const auto code = [&x](size_t i) { return static_cast<unsigned char>(x[i]) + uint64_t{1}; };
  return code(2) << 53 | code(3) << 44 | code(4) << 35 | code(5) << 26 | code(0) << 17 |
         code(1) << 8 | static_cast<unsigned char>(seventh_call_character(x));
}

// True when `a` orders before `b` in the lookup file's order.
inline bool orders_before(std::string_view a, std::string_view b) {
  return lookup_order_key(a) < lookup_order_key(b);
}

// True when a record and a line hold the same call field: the same first six characters and
// the same seventh call character. A line that is only the call, or whose address follows the
// call without blanks, holds the call field of the record for that call.
inline bool same_call_field(std::string_view a, std::string_view b) {
  return call_field_of(a) == call_field_of(b);
}

// The address text: from the first "." after the first six characters (the call field) to the
// end; "" when there is none. A "." inside the call field begins no address.
Text address_text(const Text& x);

// The call field of a line as the rewrite of an equal line keeps it: seven characters in the one
// wide call field, otherwise six.
Text kept_call_field(const Text& line);

// True for a harvest-file line that is a ready record, taken as it stands: its characters 7 to
// 10 are four blanks.
bool is_ready_record(const Text& line);

// Fails with "Bad file mode" when `line`, read on `channel`, holds an LF: such a "line" is a
// whole file with LF-only line ends, which the programs do not read as lines.
void refuse_lf_line(std::string_view line, int channel);

// True when the data of a file ended at a Ctrl-Z with more than line ends (and Ctrl-Z bytes)
// after it: lines no read sees. A Ctrl-Z that only line ends follow is the file's end mark.
bool data_after_end_mark(const data_end& end);

// Fails with "Bad file mode" on the file of `channel`, read to its `end` in `lines` lines, that
// holds data after its end mark: a new lookup file without them would lose them. The failure
// names the line the Ctrl-Z stands in.
[[noreturn]] void fail_on_data_after_end_mark(int channel, const data_end& end, long lines);

// Where a line departs from the lookup record's layout: column 0 when it has it. The layout: a
// call field of 6 characters that holds a call and whose column 3 is at most "9" (a 7-character
// field in the one wide case: a blank, then a call of 6 characters whose third is a letter),
// then blanks to column 12 (13), then the address text, beginning with "." in column 13 (14).
// `expected` says what that column should hold; a line may also end before it.
//   record_layout_fault_of("QX0ABC      .CA.USA.NA").column == 0
//   record_layout_fault_of("QX0ABC     .CA.USA.NA").column == 12  ("a blank")
struct record_layout_fault {
  int column;            // 1-based
  const char* expected;  // "a blank", ...
};
record_layout_fault record_layout_fault_of(std::string_view line);

// What --check and --sort say of a line that departs from the layout, "" for a record:
//   "not a lookup record: column 12 should be a blank"
//   "not a lookup record: it ends before column 13, which should be ..."
std::string record_layout_problem(std::string_view line);
