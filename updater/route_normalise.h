// route_normalise.h: turns one harvested route line into a lookup record, or rejects it.
//
// The record has the layout of lookup_record.h; the call's column 3 holds a character of code
// 57 or less (normally the call's digit), and the address (".#SOCAL.CA.USA.NA", ".TX.USA.NA",
// ...) always holds ".USA." and a two-letter element found in the state-code list.
#pragma once

#include <string_view>

#include "drop_reason.h"
#include "text.h"

// The 52 two-letter codes, blank-separated, 155 characters. A piece is "found" in it by plain
// substring search, so a letter next to a blank is found too.
extern const Text kStateCodeList;

// Everything after the first "@" of the route line (the whole line without one), less one ":"
// and then one blank: the station's call, and what follows it.
//   station_after_at("R:930101/1200Z @: QX0ABC.CA.USA") == "QX0ABC.CA.USA"
Text station_after_at(const Text& working_line);

// Makes `call` (a station's call, its "-" suffix gone) the call field of a record: cut to six
// characters, a blank put in front when its third character is a letter, blanks after it to
// six characters; a six-character call whose third character is a letter gives the one wide
// call field of 7. Returns none, or the reason the call makes no call field: no_station (an
// empty call), call_too_short (1 or 2 characters), call_digit_missing (column 3 above "9").
//   call_field_for("Q0AB") gives " Q0AB ", call_field_for("N0CALL") gives " N0CALL"
drop_reason call_field_for(Text& call);

// Replaces the route line in `working_line` (upper-cased, beginning "R:") by its lookup record
// and returns drop_reason::none, or replaces it by "" to reject it and returns the test that did:
//   no_station          nothing after the first "@" but ":" and a blank, or no call before the
//                       address
//   no_state            no state from the address, the free text or the zip (or the zip 77500);
//                       no two-letter state element between two "."; or a first separator pair
//                       from the address's 17th character around a non-state
//   outside_usa         no ".USA."
//   call_too_short      a call part of 1 or 2 characters
//   call_digit_missing  an aligned column 3 above "9"
//   too_long            a text that would grow past 32767 bytes
// Keeps nothing between calls and lets no failure out.
//   "R:930101/1200Z @:QX0ABC.CA.USA"        ->  "QX0ABC      .CA.USA.NA"
//   "R:930101/1200Z @:Q0ABC [ANYTOWN, CA] Z:92001"  ->  " Q0ABC      .#SOCAL.CA.USA.NA"
//   "R:930101/1200Z @:QX0ABC.#SOCAL.CA.NA"  ->  "", outside_usa
drop_reason normalise_route_line(Text& working_line);
