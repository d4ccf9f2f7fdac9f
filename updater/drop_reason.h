// drop_reason.h: why a harvest line gave no lookup record, told in a sysop's words.
#pragma once

// The intake's tests come first, then the normalisation's; each line that gives no record has
// exactly one reason, the test that turned it away.
enum class drop_reason {
  none,                      // the line gave a record
  not_a_route_line,          // it does not begin "R:"
  other_continent,           // it names ".EU", ".AF", ".AS", ".OC", ".SA" or ".SK"
  station_abroad,            // a station of the USA alone: its station address is from abroad
  left_out_word,             // it holds "VESKOR"
  no_station,                // nothing stands after its first "@" but ":" and a blank
  outside_usa,               // the address holds no ".USA."
  no_country_and_continent,  // a station of every country: an address neither from abroad
                             // nor of the USA
  no_state,                  // no state from the address, the free text or the zip
  call_too_short,            // fewer than 3 characters of call
  call_digit_missing,        // the aligned call holds no digit in column 3
  too_long,  // the record would be longer than a text may be (from abroad: than 127)
};

// The number of reasons, none included: a table indexed by reason has this many entries.
constexpr int kDropReasons = static_cast<int>(drop_reason::too_long) + 1;

// The words the dry run shows for `reason`; "" for none.
//   drop_reason_words(drop_reason::no_state) == "no state found"
const char* drop_reason_words(drop_reason reason);
