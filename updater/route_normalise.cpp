// route_normalise.cpp: a route line becomes a lookup record in named stages, in the order the
// rules apply: find the station and its address after the "@", split call and address, rebuild
// an incomplete address from the free text's state and the zip code, mark the area with "#",
// test for a state element, and build the record from the aligned call.
//
// Positions are ints (every one is a whole number far inside the number rule's range); the zip
// is a single-precision float compared as a number.
//
// Where a test could look past the end of its text, or a value could not be held:
//   - A character read past the end of its text has the code 0 (`text_code_at`): in the call cut
//     without a "." it counts as a separator; after the leading "." it is not one of the
//     digits 1 to 8.
//   - A call part of fewer than 3 characters at the alignment rejects the line.
//   - A zip beyond the single-precision range (`text_number` fails with Overflow) counts as a zip
//     in no range; that failure is caught there and nowhere else.
//   - A joined text that would be longer than 32767 bytes (possible only for a working line close
//     to that length) rejects the line instead of failing with "Illegal function call".
//
// Every rejection names the test that made it (drop_reason.h); a call part left empty after the
// "@" is turned away at once, as no station, since no later step could give it a call.
#include "route_normalise.h"

#include "failure.h"
#include "lookup_record.h"
#include "number.h"

const Text kStateCodeList =
    "AK AL AR AZ CA CO CT DE FL GA HI IA ID IL IN KS KY LA MA MD ME MI MN MO MS MT NC ND NE NH "
    "NJ NM NV NY OH OK OR PA PR RI SC SD TN TX UT VA VI VT WA WI WV WY";

namespace {

// A separator: a character whose code is 46 or less (control characters, the blank, "!" to ".").
bool is_separator(int code) {
  return code <= 46;
}

// A piece is found in the state-code list by plain substring search.
bool found_in_state_code_list(const Text& piece) {
  return text_find(kStateCodeList, piece) != 0;
}

// The zip ranges that give an area designator and a state, both bounds exclusive, tested in
// this order on the same zip (a later match overrides an earlier one).
struct zip_range {
  float above, below;
  const char* area_designator;
  const char* state;
};
const zip_range kZipRanges[] = {
    {89999, 94000, ".#SOCAL", "CA"}, {93999, 96700, ".#NOCAL", "CA"}, {74999, 76500, ".#NTX", "TX"},
    {76499, 78800, ".#STX", "TX"},   {78799, 80000, ".#WTX", "TX"},
};

// Whether a + b stays within the text limit; a longer join would fail, and rejects the line.
bool join_fits(const Text& a, const Text& b) {
  return text_len(a) + text_len(b) <= kTextLimit;
}

// The work values of one line, from the station found after the "@" to the record.
struct route_parts {
  Text call_part;              // the station's call, cut down stage by stage to the call field
  Text address_part;           // the hierarchical address; begins with "." once set
  bool complete_mark = false;  // the address ends in ".NA", or was completed to ".USA.NA"
};

// The call part, after the first "@" less one ":" and then one blank, cut after the first ".NA"
// or with ".USA" completed to ".USA.NA" (both set the complete mark). no_station when nothing
// is left after the "@"; too_long when ".NA" does not fit.
drop_reason find_station_and_address(const Text& working_line, route_parts& parts) {
  parts.call_part = station_after_at(working_line);
  Text& call_part = parts.call_part;
  if (call_part.empty()) return drop_reason::no_station;
  const int na = text_find(call_part, ".NA");
  if (na != 0) {
    call_part = text_left(call_part, na + 2);
    parts.complete_mark = true;
    return drop_reason::none;
  }
  const int usa = text_find(call_part, ".USA");
  if (usa == 0) return drop_reason::none;
  call_part = text_left(call_part, usa + 3);
  if (!join_fits(call_part, ".NA")) return drop_reason::too_long;
  call_part = text_join(call_part, ".NA");
  parts.complete_mark = true;
  return drop_reason::none;
}

// Splits the call part at its first "." into call and address: the call ends before a "-"
// suffix and then before a blank; the address ends before its first blank, and a state code
// ending it there completes it with ".USA.NA" (complete mark). Without a ".", the call ends at
// a separator in position 4, 5 or 6 (past its end: code 0) and there is no address yet.
// too_long when ".USA.NA" does not fit.
drop_reason split_call_and_address(route_parts& parts) {
  Text& call_part = parts.call_part;
  const int dot = text_find(call_part, ".");
  if (dot == 0) {
    for (int i = 4; i <= 6; ++i) {
      if (is_separator(text_code_at(call_part, i))) {
        call_part = text_left(call_part, i - 1);
        break;
      }
    }
    return drop_reason::none;
  }
  Text& address_part = parts.address_part;
  address_part = text_mid(call_part, dot);
  call_part = text_left(call_part, dot - 1);
  const int hyphen = text_find(call_part, "-");
  if (hyphen != 0) call_part = text_left(call_part, hyphen - 1);
  const int blank = text_find(call_part, " ");
  if (blank != 0) call_part = text_left(call_part, blank - 1);
  const int address_blank = text_find(address_part, " ");
  if (address_blank == 0) return drop_reason::none;
  address_part = text_left(address_part, address_blank - 1);
  if (!found_in_state_code_list(text_right(address_part, 2))) return drop_reason::none;
  if (!join_fits(address_part, ".USA.NA")) return drop_reason::too_long;
  // Cut at its first blank, the completed address holds no blank to remove.
  address_part = text_join(address_part, ".USA.NA");
  parts.complete_mark = true;
  return drop_reason::none;
}

// The state named in the line's free text: the first two characters found in the state-code
// list between two separators, from character 17 on; "" when none. A "]" three characters on
// from each place looked at becomes a blank in the working line, so a town in brackets ends at
// a separator.
Text state_in_free_text(Text& working_line) {
  const int last = text_len(working_line) - 4;
  for (int i = 17; i <= last; ++i) {
    if (text_code_at(working_line, i + 3) == ']') text_overwrite(working_line, i + 3, 1, " ");
    if (is_separator(text_code_at(working_line, i)) &&
        is_separator(text_code_at(working_line, i + 3)) &&
        found_in_state_code_list(text_mid(working_line, i + 1, 2)))
      return text_mid(working_line, i + 1, 2);
  }
  return "";
}

// The zip code after the first "Z:" of the line sets the area designator and the state of its
// range (a zip in a range overrides the free text's state); the zip 77500 empties the state. A
// zip beyond the single-precision range is in no range.
void apply_zip_code(const Text& working_line, Text& area_designator, Text& state) {
  const int z = text_find(working_line, "Z:");
  if (z == 0) return;
  float zip = 0.0f;
  try {
    zip = text_number(text_mid(working_line, z + 2, 5));
  } catch (const Failure& failure) {
    if (failure.number != kOverflow) throw;
    return;
  }
  for (const zip_range& range : kZipRanges)
    if (zip > range.above && zip < range.below) {
      area_designator = range.area_designator;
      state = range.state;
    }
  if (zip == 77500.0f) state.clear();
}

// `address` without its inner blanks; its first and last character stay.
Text without_inner_blanks(Text address) {
  for (int i = text_len(address) - 1; i >= 2; --i) {
    if (text_code_at(address, i) == ' ')
      address = text_join(text_left(address, i - 1), text_mid(address, i + 1));
  }
  return address;
}

// For an incomplete address: the address rebuilt from the free text's state and the zip code,
// area designator + "." + state + ".USA.NA", without inner blanks. no_state when neither gives a
// state (or the zip is 77500).
drop_reason rebuild_address(Text& working_line, route_parts& parts) {
  Text area_designator;
  Text state = state_in_free_text(working_line);
  apply_zip_code(working_line, area_designator, state);
  if (state.empty()) return drop_reason::no_state;
  parts.address_part =
      without_inner_blanks(text_join(text_join(area_designator, "."), text_join(state, ".USA.NA")));
  return drop_reason::none;
}

// Unless the address begins with a state element (".CA.USA.NA"), marks its area with "#":
// whatever stands between the leading "." and a "#" is dropped; without a "#", ".#" takes the
// place of the leading "." unless a digit 1 to 8 follows it (past the end: code 0). too_long
// when ".#" does not fit.
drop_reason mark_area(Text& address_part) {
  const bool leading_state_element = text_code_at(address_part, 4) == '.' &&
                                     found_in_state_code_list(text_mid(address_part, 2, 2));
  if (leading_state_element) return drop_reason::none;
  const int hash = text_find(address_part, "#");
  if (hash != 0) {
    address_part = text_join(".", text_mid(address_part, hash));
    return drop_reason::none;
  }
  const int code = text_code_at(address_part, 2);
  if (code >= '1' && code <= '8') return drop_reason::none;
  const Text rest = text_mid(address_part, 2);
  if (!join_fits(".#", rest)) return drop_reason::too_long;
  address_part = text_join(".#", rest);
  return drop_reason::none;
}

// Whether some element of two characters between two "." is found in the state-code list.
bool has_state_element(const Text& address_part) {
  for (int j = 1; j <= text_len(address_part) - 3; ++j) {
    if (text_code_at(address_part, j) == '.' && text_code_at(address_part, j + 3) == '.' &&
        found_in_state_code_list(text_mid(address_part, j + 1, 2)))
      return true;
  }
  return false;
}

// Whether a long address names a state where it names one: the first two characters between
// separators from the address's 17th character must be found in the state-code list (true when
// no such pair stands there). A "]" three characters on from each place looked at becomes a
// blank in the address.
bool state_in_its_place(Text& address_part) {
  const int last = text_len(address_part) - 4;
  for (int i = 17; i <= last; ++i) {
    if (text_code_at(address_part, i + 3) == ']') text_overwrite(address_part, i + 3, 1, " ");
    if (is_separator(text_code_at(address_part, i)) &&
        is_separator(text_code_at(address_part, i + 3)))
      return found_in_state_code_list(text_mid(address_part, i + 1, 2));
  }
  return true;
}

// The record of the call and the address: the call field, six blanks, the address.
// outside_usa without ".USA."; the call's rejections (call_field_for); no_state when a long
// address names no state in its place; too_long past the text limit.
drop_reason build_record(route_parts& parts, Text& record) {
  if (text_find(parts.address_part, ".USA.") == 0) return drop_reason::outside_usa;
  const drop_reason call_reason = call_field_for(parts.call_part);
  if (call_reason != drop_reason::none) return call_reason;
  if (!state_in_its_place(parts.address_part)) return drop_reason::no_state;
  const Text call_field = text_join(parts.call_part, text_spaces(kFieldGapLength));
  if (!join_fits(call_field, parts.address_part)) return drop_reason::too_long;
  record = text_join(call_field, parts.address_part);
  return drop_reason::none;
}

// The stages in the order the rules apply; the first rejection ends the line.
drop_reason record_of_route_line(Text& working_line) {
  route_parts parts;
  drop_reason reason = find_station_and_address(working_line, parts);
  if (reason != drop_reason::none) return reason;
  reason = split_call_and_address(parts);
  if (reason != drop_reason::none) return reason;
  if (!parts.complete_mark) {
    reason = rebuild_address(working_line, parts);
    if (reason != drop_reason::none) return reason;
  }
  reason = mark_area(parts.address_part);
  if (reason != drop_reason::none) return reason;
  if (!has_state_element(parts.address_part)) return drop_reason::no_state;
  return build_record(parts, working_line);
}

}  // namespace

Text station_after_at(const Text& working_line) {
  Text station = text_mid(working_line, text_find(working_line, "@") + 1);
  if (text_left(station, 1) == ":") station = text_mid(station, 2);
  if (text_left(station, 1) == " ") station = text_mid(station, 2);
  return station;
}

drop_reason call_field_for(Text& call) {
  call = text_left(call, kCallFieldLength);
  if (text_len(call) < 3)  // no call sign is that short; an empty one is none at all
    return call.empty() ? drop_reason::no_station : drop_reason::call_too_short;
  if (text_code_at(call, 3) >= 'A') call = text_join(" ", call);
  if (text_code_at(call, 3) > '9') return drop_reason::call_digit_missing;
  while (text_len(call) < kCallFieldLength) call = text_join(call, " ");
  return drop_reason::none;
}

drop_reason normalise_route_line(Text& working_line) {
  const drop_reason reason = record_of_route_line(working_line);
  if (reason != drop_reason::none) working_line.clear();
  return reason;
}
