// route_normalise.h: turns one harvested route line into a lookup record, or rejects it.
//
// A lookup record is one line of the lookup file: the call field (the station call aligned so
// that column 3 holds a character of code 57 or less, normally the call's digit, padded with
// blanks to 6 characters; 7 characters in the one case of a six-character call whose third
// character is a letter), six blanks, and the hierarchical address (".#SOCAL.CA.USA.NA",
// ".TX.USA.NA", ...), which always holds ".USA." and a two-letter element found in the
// state-code list.
#pragma once

#include <string_view>

#include "text.h"

// The 52 two-letter codes, blank-separated, 155 characters. A piece is "found" in it by plain
// substring search, so a letter next to a blank is found too.
extern const Text kStateCodeList;

// Replaces the route line in `working_line` (upper-cased, beginning "R:") by its lookup record,
// or by "" to reject it: no state from the address, the free text or
// the zip (or the zip 77500); no two-letter state element between two "."; no ".USA."; a call
// part of fewer than 3 characters, or whose aligned column 3 is above "9"; a first separator
// pair from the address's 17th character around a non-state; or a text that would grow past
// 32767 bytes. Keeps nothing between calls and lets no failure out.
//   "R:930101/1200Z @:QX0ABC.CA.USA"        ->  "QX0ABC      .CA.USA.NA"
//   "R:930101/1200Z @:Q0ABC [ANYTOWN, CA] Z:92001"  ->  " Q0ABC      .#SOCAL.CA.USA.NA"
void normalise_route_line(Text& working_line);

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
