#include "report_words.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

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

bool standard_output_written() {
  errno = 0;
  // A write that failed before leaves the stream's error set; a flush of what is left then
  // fails again with the system's error.
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
  const int error = errno;
  std::fprintf(stderr, "morskale: standard output: %s\n",
               error != 0 ? std::strerror(error) : "a write failed");
  return false;
}
