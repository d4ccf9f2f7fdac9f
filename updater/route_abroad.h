// route_abroad.h: route lines of stations outside the USA, and the records a station that makes
// records for every country ("RECORDS=WORLD" in MORSKALE.INI) takes from them.
//
// The station address of a route line is what follows the station's call (station_after_at, up
// to the first "."), up to the first blank. It is an address from abroad when its last element
// is a continent (below), the element before that a country code of three letters, and no
// element is "USA" (a two-letter element before the continent is a state's or a province's, as
// in ".#SOCAL.CA.NA", and makes no address from abroad): ".#BAY.DEU.EURO", ".#TOR.ON.CAN.NOAM",
// ".GBR.EU". The continents, each with the two-letter form a record gives it:
//   NA, NOAM -> NA   SA, SOAM -> SA   EU, EURO -> EU   AS, ASIA -> AS   AF, AFRI -> AF
//   OC, OCEA, AUNZ -> OC
#pragma once

#include "drop_reason.h"
#include "settings.h"
#include "text.h"

// A record from abroad is at most this long: a BBS takes no longer line of its lookup file.
constexpr int kLongestRecordFromAbroad = 127;

// True when the station address of `working_line` (upper-cased) is an address from abroad.
bool is_line_from_abroad(const Text& working_line);

// Replaces the route line from abroad in `working_line` (upper-cased) by its record and returns
// drop_reason::none: the call field as a US record has it (call_field_for), six blanks, then the
// station address with its continent in the two-letter form. Or replaces it by "" and returns
// the call's reason (call_field_for) or too_long for a record over 127 characters.
//   "R:261230/1532Z 4411@:DB0ABC.#BAY.DEU.EURO"  ->  "DB0ABC      .#BAY.DEU.EU"
drop_reason normalise_line_from_abroad(Text& working_line);

// The reason a station of `scope` tells for a line of `working_line` (upper-cased) that the US
// rules dropped for `reason`. Where they found no North American continent, no ".USA." or no
// state, a station of the USA alone tells a line from abroad as station_abroad; a station of
// every country tells a line whose station address is neither from abroad nor names "USA" as
// no_country_and_continent (a line without a station address keeps its reason). Every other
// reason stands.
drop_reason reason_on_station(drop_reason reason, const Text& working_line, record_scope scope);
