/*
 * Sorts route lines by the station address after the "@" and turns those from abroad into lookup
 * records. The yes/no test and the choice of a drop reason both cut the address out of the line
 * and classify it by its dotted elements. The record builder cuts it out again but does not
 * classify it, so a line must pass the test first. No state is kept between calls.
 */
#include "route_abroad.h"

#include <string_view>

#include "lookup_record.h"
#include "route_normalise.h"

namespace {

struct continent_form {
  std::string_view written;
  std::string_view two_letters;
};
const continent_form kContinents[] = {
    {"NA", "NA"},   {"SA", "SA"},   {"EU", "EU"},   {"AS", "AS"},   {"AF", "AF"},
    {"OC", "OC"},   {"NOAM", "NA"}, {"SOAM", "SA"}, {"EURO", "EU"}, {"ASIA", "AS"},
    {"AFRI", "AF"}, {"OCEA", "OC"}, {"AUNZ", "OC"},
};

// The two-letter form of the continent `element` names; "" for no continent.
std::string_view continent_of(std::string_view element) {
  for (const continent_form& c : kContinents)
    if (element == c.written) return c.two_letters;
  return {};
}

// A country: three letters (the two-letter codes are left to the states), not "USA".
bool is_country_code(std::string_view element) {
  if (element.size() != 3) return false;
  for (const char c : element)
    if (c < 'A' || c > 'Z') return false;
  return element != "USA";
}

// The station's call and its address (from the first "." on, up to the first blank).
struct station_address {
  Text call;
  Text address;
};

station_address station_address_of(const Text& working_line) {
  Text station = station_after_at(working_line);
  const int blank = text_find(station, " ");
  // Cutting at the blank first keeps a "." in the free text behind it from being taken for the
  // start of the address.
  if (blank != 0) station = text_left(station, blank - 1);
  const int dot = text_find(station, ".");
  if (dot == 0) return {station, ""};
  // The "." stays with the address, since kind_of counts its elements from a leading dot.
  return {text_left(station, dot - 1), text_mid(station, dot)};
}

enum class address_kind { none, from_abroad, usa, other };

// What kind of station address `address` ("" or beginning with ".") is.
address_kind kind_of(std::string_view address) {
  if (address.empty()) return address_kind::none;
  const size_t last_dot = address.rfind('.');
  const std::string_view continent = address.substr(last_dot + 1);
  std::string_view country;
  // A last dot at index 0 means a single element, so the country stays empty and last_dot - 1
  // cannot wrap round. In ".GBR.EU" the dots at 0 and 4 give "GBR".
  if (last_dot > 0) {
    const size_t dot_before = address.rfind('.', last_dot - 1);
    country = address.substr(dot_before + 1, last_dot - dot_before - 1);
  }
  // "USA" in any place decides before the continent is looked at: ".USA.DEU.EU" is usa. After the
  // last element `next` is npos, which ends the loop.
  for (size_t from = 0; from < address.size();) {
    const size_t next = address.find('.', from + 1);
    if (address.substr(from + 1, next - from - 1) == "USA") return address_kind::usa;
    from = next;
  }
  if (!continent_of(continent).empty() && is_country_code(country))
    return address_kind::from_abroad;
  return address_kind::other;
}

}  // namespace

bool is_line_from_abroad(const Text& working_line) {
  return kind_of(station_address_of(working_line).address) == address_kind::from_abroad;
}

drop_reason normalise_line_from_abroad(Text& working_line) {
  station_address station = station_address_of(working_line);
  // Cleared once the station is copied out, so that each early return below leaves "" behind.
  working_line.clear();
  const int hyphen = text_find(station.call, "-");
  if (hyphen != 0) station.call = text_left(station.call, hyphen - 1);
  const drop_reason reason = call_field_for(station.call);
  if (reason != drop_reason::none) return reason;
  const size_t last_dot = station.address.rfind('.');
  const Text record = station.call + Text(kFieldGapLength, ' ') +
                      station.address.substr(0, last_dot + 1) +
                      Text(continent_of(station.address.substr(last_dot + 1)));
  // With a call field of 6 or 7 characters and the gap of six, 115 or 114 remain for the address.
  if (text_len(record) > kLongestRecordFromAbroad) return drop_reason::too_long;
  working_line = record;
  return drop_reason::none;
}

drop_reason reason_on_station(drop_reason reason, const Text& working_line, record_scope scope) {
  // Just these three reasons can be reworded by the kind of address.
  if (reason != drop_reason::other_continent && reason != drop_reason::outside_usa &&
      reason != drop_reason::no_state)
    return reason;
  const address_kind kind = kind_of(station_address_of(working_line).address);
  if (scope == record_scope::usa && kind == address_kind::from_abroad)
    return drop_reason::station_abroad;
  if (scope == record_scope::world && kind == address_kind::other)
    return drop_reason::no_country_and_continent;
  return reason;
}
