// route_normalise.h: turns one harvested route line into a lookup record, or rejects it.
//
// A lookup record is one line of the lookup file: the call field (the station call aligned so
// that column 3 holds a character of code 57 or less, normally the call's digit, padded with
// blanks to 6 characters; 7 characters in the one case of a six-character call whose third
// character is a letter), six blanks, and the hierarchical address (".#SOCAL.CA.USA.NA",
// ".TX.USA.NA", ...), which always holds ".USA." and a two-letter element found in the
// state-code list.
#pragma once

#include "text.h"

// The 52 two-letter codes, blank-separated, 155 characters. A piece is "found" in it by plain
// substring search, so a letter next to a blank is found too.
extern const Text kStateCodeList;

// Replaces the route line in `working_line` (upper-cased, beginning "R:") by its lookup record,
// or by "" when no state can be established or the call fails the alignment test.
//   "R:930101/1200Z @:QX0ABC.CA.USA"  ->  "QX0ABC      .CA.USA.NA"
void normalise_route_line(Text& working_line);
