// report_words.h: pieces of the lines morskale prints for the sysop (--check, --dry-run).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// `t` with every control byte (codes 0 to 31 and 127) shown as <XX>, its code in hex, so that a
// line from a station's file cannot move the sysop's cursor or hide a byte:
//   shown("A\tB") == "A<09>B"
std::string shown(std::string_view t);

// `n` and the noun that fits it: counted(1, "line", "lines") == "1 line", counted(0, ...) ==
// "0 lines".
std::string counted(uint64_t n, const char* one, const char* more);
