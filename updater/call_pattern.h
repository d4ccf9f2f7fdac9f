// call_pattern.h: what `morskale --find` looks for, and whether a lookup-file line holds it.
#pragma once

#include <string>
#include <string_view>

// What a sysop asks for:
//   - a call, in any letter case, with or without the blanks of its call field: "w6abc",
//     " W6ABC", "KA6ABC", " N0CALL";
//   - a pattern over the call: "*" stands for any characters (none too), "?" for one: "W6*",
//     "?6ABC";
//   - an area: an element of the address with its dot, or a run of them, ".#SOCAL", ".CA",
//     ".CA.USA": a line whose address holds it between dots (or its end) matches, so ".CA" does
//     not find ".CAN".
struct find_request {
  enum kind { call, pattern, area } kind = call;
  std::string what;  // upper-cased; a call or pattern without blanks
};

// The request `argument` makes, or none when it is not one of the forms above: empty or only
// blanks, a call or pattern with blanks, a "." or a control byte in it, a call longer than seven
// characters, a pattern longer than 64; an area without anything after a dot (".", ".CA.") or
// with a blank or a control byte in it. Returns false for those.
bool make_find_request(std::string_view argument, find_request& request);

// True when the line of the lookup file holds what `request` asks for: its call (the call
// field, call_field_of, without its blanks) is the call or matches the pattern, letter case
// disregarded, or its address text holds the area. A line without a call (its call field all
// blanks) holds nothing.
bool line_matches(const find_request& request, std::string_view line);

// True when `text` matches `pattern` ("*" any run of characters, "?" one; other bytes stand for
// themselves). Takes time in proportion to the two lengths multiplied at most, whatever the
// pattern, and no recursion.
bool wildcard_match(std::string_view pattern, std::string_view text);
