// route_normalise.h: turns one harvested route line into a lookup record, or rejects it.
//
// The record has the layout of lookup_record.h; the call's column 3 holds a character of code
// 57 or less (normally the call's digit), and the address (".#SOCAL.CA.USA.NA", ".TX.USA.NA",
// ...) always holds ".USA." and a two-letter element found in the state-code list.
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
