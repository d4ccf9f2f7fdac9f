/*
 * Maps each drop reason to a fixed phrase that the dry run puts in parentheses after a dropped
 * line or a count; the phrases are string literals, so a caller may keep the pointer and must not
 * free it.
 */
#include "drop_reason.h"

const char* drop_reason_words(drop_reason reason) {
  switch (reason) {
    case drop_reason::none:
      return "";
    case drop_reason::not_a_route_line:
      return "not a route line";
    case drop_reason::other_continent:
      return "a continent other than North America";
    case drop_reason::station_abroad:
      return "a station outside the USA (RECORDS=WORLD in MORSKALE.INI makes records for it)";
    case drop_reason::left_out_word:
      return "holds \"VESKOR\" (left out by design)";
    case drop_reason::no_station:
      return "no station after \"@\"";
    case drop_reason::outside_usa:
      return "no \".USA.\" (a station outside the USA)";
    case drop_reason::no_country_and_continent:
      return "an address without a country and continent";
    case drop_reason::no_state:
      return "no state found";
    case drop_reason::call_too_short:
      return "a call too short";
    case drop_reason::call_digit_missing:
      return "a call without a digit in second or third place";
    case drop_reason::too_long:
      return "a line too long to make a record";
  }
  // Reached only by a value outside the enumeration, such as one cast from an integer.
  return "";
}
