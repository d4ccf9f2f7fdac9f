// route_normalise.cpp: a route line becomes a lookup record in seven stages, on the working line.
//
// The work values: call_part, address_part, area_designator, state, complete_mark, zip. Positions
// are ints (every one is a whole number far inside the number rule's range); the zip is a
// single-precision float compared as a number.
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

drop_reason reject(Text& working_line, drop_reason reason) {
  working_line.clear();
  return reason;
}

// Where the routine goes on after the split of call and address: rebuild the address, remove
// its inner blanks, or go straight to the state-element test.
enum class after_split { rebuild_address, remove_blanks, test_state_element };

}  // namespace

drop_reason normalise_route_line(Text& working_line) {
  // The call part: everything after the first "@", less one ":" and then one blank.
  bool complete_mark = false;
  Text area_designator;
  const int a = text_find(working_line, "@");
  Text call_part = text_mid(working_line, a + 1);
  if (text_left(call_part, 1) == ":") call_part = text_mid(call_part, 2);
  if (text_left(call_part, 1) == " ") call_part = text_mid(call_part, 2);
  if (call_part.empty()) return reject(working_line, drop_reason::no_station);

  // Cut the address after ".NA", or complete ".USA" to ".USA.NA".
  int p = text_find(call_part, ".NA");
  if (p != 0) {
    call_part = text_left(call_part, p + 2);
    complete_mark = true;
  } else {
    p = text_find(call_part, ".USA");
    if (p != 0) {
      call_part = text_left(call_part, p + 3);
      if (!join_fits(call_part, ".NA")) return reject(working_line, drop_reason::too_long);
      call_part = text_join(call_part, ".NA");
      complete_mark = true;
    }
  }

  // Split call and address at the first ".".
  Text address_part;
  after_split next;
  p = text_find(call_part, ".");
  if (p != 0) {
    address_part = text_mid(call_part, p);
    call_part = text_left(call_part, p - 1);
    // The call ends before a "-" suffix and before a blank.
    const int hyphen = text_find(call_part, "-");
    if (hyphen != 0) call_part = text_left(call_part, hyphen - 1);
    const int blank = text_find(call_part, " ");
    if (blank != 0) call_part = text_left(call_part, blank - 1);
    next = complete_mark ? after_split::test_state_element : after_split::rebuild_address;
    const int address_blank = text_find(address_part, " ");
    if (address_blank != 0) {
      // Cut before the first blank; a state code at its end completes the address.
      address_part = text_left(address_part, address_blank - 1);
      if (found_in_state_code_list(text_right(address_part, 2))) {
        if (!join_fits(address_part, ".USA.NA")) return reject(working_line, drop_reason::too_long);
        address_part = text_join(address_part, ".USA.NA");
        complete_mark = true;
        next = after_split::remove_blanks;
      }
    }
  } else {
    // No ".": the call ends at a separator in position 4, 5 or 6 (past its end: code 0).
    for (int i = 4; i <= 6; ++i) {
      if (is_separator(text_code_at(call_part, i))) {
        call_part = text_left(call_part, i - 1);
        break;
      }
    }
    next = complete_mark ? after_split::test_state_element : after_split::rebuild_address;
  }

  // Rebuild the address from the free text and the zip code (the address is not complete).
  if (next == after_split::rebuild_address) {
    Text state;
    area_designator.clear();
    address_part.clear();
    const int last = text_len(working_line) - 4;
    for (int i = 17; i <= last; ++i) {
      if (text_code_at(working_line, i + 3) == ']') text_overwrite(working_line, i + 3, 1, " ");
      if (is_separator(text_code_at(working_line, i)) &&
          is_separator(text_code_at(working_line, i + 3)) &&
          found_in_state_code_list(text_mid(working_line, i + 1, 2))) {
        state = text_mid(working_line, i + 1, 2);
        break;
      }
    }
    const int z = text_find(working_line, "Z:");
    if (z != 0) {
      float zip = 0.0f;
      bool zip_in_range = true;  // false: beyond the single-precision range, in no range
      try {
        zip = text_number(text_mid(working_line, z + 2, 5));
      } catch (const Failure& failure) {
        if (failure.number != kOverflow) throw;
        zip_in_range = false;
      }
      if (zip_in_range) {
        for (const zip_range& range : kZipRanges)
          if (zip > range.above && zip < range.below) {
            area_designator = range.area_designator;
            state = range.state;
          }
        if (zip == 77500.0f) state.clear();
      }
    }
    if (state.empty()) return reject(working_line, drop_reason::no_state);
    address_part = text_join(text_join(area_designator, "."), text_join(state, ".USA.NA"));
  }

  // Remove inner blanks from the address part (its first and last character stay).
  if (next == after_split::rebuild_address || next == after_split::remove_blanks) {
    const int first = text_len(address_part) - 1;
    for (int i = first; i >= 2; --i) {
      if (text_code_at(address_part, i) == ' ')
        address_part = text_join(text_left(address_part, i - 1), text_mid(address_part, i + 1));
    }
  }

  // Test for a state element and supply the "#" marker.
  const bool leading_state_element = text_code_at(address_part, 4) == '.' &&
                                     found_in_state_code_list(text_mid(address_part, 2, 2));
  if (!leading_state_element) {
    const int hash = text_find(address_part, "#");
    if (hash != 0) {
      // Whatever stood between the leading "." and the "#" is dropped.
      address_part = text_join(".", text_mid(address_part, hash));
    } else {
      // No "#": one is added unless a digit 1 to 8 follows the "." (past the end: code 0).
      const int code = text_code_at(address_part, 2);
      if (!(code >= 49 && code <= 56)) {
        const Text rest = text_mid(address_part, 2);
        if (!join_fits(".#", rest)) return reject(working_line, drop_reason::too_long);
        address_part = text_join(".#", rest);
      }
    }
    // Some element of two characters between two "." must be a state code.
    bool state_element = false;
    for (int j = 1; j <= text_len(address_part) - 3; ++j) {
      if (text_code_at(address_part, j) == '.' && text_code_at(address_part, j + 3) == '.' &&
          found_in_state_code_list(text_mid(address_part, j + 1, 2))) {
        state_element = true;
        break;
      }
    }
    if (!state_element) return reject(working_line, drop_reason::no_state);
  }

  // Align the call and build the record.
  call_part = text_left(call_part, kCallFieldLength);
  if (text_find(address_part, ".USA.") == 0) return reject(working_line, drop_reason::outside_usa);
  if (text_len(call_part) < 3)  // no call sign is that short; an empty one is none at all
    return reject(working_line,
                  call_part.empty() ? drop_reason::no_station : drop_reason::call_too_short);
  if (text_code_at(call_part, 3) >= 65) call_part = text_join(" ", call_part);
  if (text_code_at(call_part, 3) > 57) return reject(working_line, drop_reason::call_digit_missing);
  // The first pair of separators from position 17 must enclose a state code.
  const int last = text_len(address_part) - 4;
  for (int i = 17; i <= last; ++i) {
    if (text_code_at(address_part, i + 3) == ']') text_overwrite(address_part, i + 3, 1, " ");
    if (is_separator(text_code_at(address_part, i)) &&
        is_separator(text_code_at(address_part, i + 3))) {
      // The element in the state's place is no state.
      if (found_in_state_code_list(text_mid(address_part, i + 1, 2))) break;
      return reject(working_line, drop_reason::no_state);
    }
  }
  while (text_len(call_part) < kCallFieldLength) call_part = text_join(call_part, " ");
  const Text call_field = text_join(call_part, text_spaces(kFieldGapLength));
  if (!join_fits(call_field, address_part)) return reject(working_line, drop_reason::too_long);
  working_line = text_join(call_field, address_part);
  return drop_reason::none;
}
