#include "call_pattern.h"

#include "lookup_record.h"
#include "shown_bytes.h"
#include "text.h"

namespace {

constexpr size_t kLongestCall = 7;
constexpr size_t kLongestPattern = 64;

char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string_view without_blanks_around(std::string_view t) {
  const size_t first = t.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return t.substr(first, t.find_last_not_of(' ') - first + 1);
}

bool holds_control_byte(std::string_view t) {
  for (char c : t)
    if (is_control_byte(static_cast<unsigned char>(c))) return true;
  return false;
}

bool area_well_formed(std::string_view area) {
  if (area.find(' ') != std::string_view::npos || holds_control_byte(area)) return false;
  // Every dot begins an element that holds something.
  for (size_t i = 0; i < area.size(); ++i)
    if (area[i] == '.' && (i + 1 == area.size() || area[i + 1] == '.')) return false;
  return true;
}

// True when `address` holds `area` (upper-cased, beginning with a dot) as whole elements.
bool address_holds_area(std::string_view address, std::string_view area) {
  for (size_t at = address.find('.'); at != std::string_view::npos;
       at = address.find('.', at + 1)) {
    if (address.size() - at < area.size()) return false;
    bool same = true;
    for (size_t i = 0; i < area.size() && same; ++i) same = upper(address[at + i]) == area[i];
    const size_t end = at + area.size();
    if (same && (end == address.size() || address[end] == '.')) return true;
  }
  return false;
}

// wildcard_match with each byte of the text taken as `fold` makes it: the pattern's capitals
// match either case of a letter where `fold` is upper.
template <typename Fold>
bool wild_match(std::string_view pattern, std::string_view text, Fold fold) {
  // Greedy, going back only to the last "*": the part of the pattern after it is tried at each
  // later place of the text once, so no pattern takes more than the product of the lengths.
  size_t p = 0, t = 0;
  size_t star = std::string_view::npos, star_text = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == fold(text[t]))) {
      p = p + 1;
      t = t + 1;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p;
      p = p + 1;
      star_text = t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      star_text = star_text + 1;
      t = star_text;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') p = p + 1;
  return p == pattern.size();
}

}  // namespace

bool make_find_request(std::string_view argument, find_request& request) {
  const std::string_view what = without_blanks_around(argument);
  if (what.empty()) return false;
  request.what = text_upper(Text(what));
  if (what.front() == '.') {
    request.kind = find_request::area;
    return area_well_formed(what);
  }
  if (what.find_first_of(" .") != std::string_view::npos || holds_control_byte(what)) return false;
  const bool wild = what.find_first_of("*?") != std::string_view::npos;
  request.kind = wild ? find_request::pattern : find_request::call;
  return what.size() <= (wild ? kLongestPattern : kLongestCall);
}

bool line_matches(const find_request& request, std::string_view line) {
  const std::string_view call = without_blanks_around(call_field_of(line));
  if (call.empty()) return false;
  if (request.kind == find_request::area) {
    const size_t dot = line.find('.', kCallFieldLength);
    return dot != std::string_view::npos && address_holds_area(line.substr(dot), request.what);
  }
  if (request.kind == find_request::call) {
    if (call.size() != request.what.size()) return false;
    for (size_t i = 0; i < call.size(); ++i)
      if (upper(call[i]) != request.what[i]) return false;
    return true;
  }
  return wild_match(request.what, call, upper);
}

bool wildcard_match(std::string_view pattern, std::string_view text) {
  return wild_match(pattern, text, [](char c) { return c; });
}
