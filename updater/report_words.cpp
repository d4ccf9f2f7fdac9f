#include "report_words.h"

#include <cstdio>

std::string shown(std::string_view t) {
  std::string r;
  for (unsigned char b : t) {
    if (b < 32 || b == 127) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "<%02X>", b);
      r += hex;
    } else {
      r += static_cast<char>(b);
    }
  }
  return r;
}

std::string counted(uint64_t n, const char* one, const char* more) {
  return std::to_string(n) + " " + (n == 1 ? one : more);
}
