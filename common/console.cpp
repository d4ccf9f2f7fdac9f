// The console's writes, alike on every system; console_posix.cpp and console_windows.cpp hold
// each system's start and key prompt.
#include "console.h"

#include <cstdio>

void console_write(const std::string& text) {
  console_write_bytes(text.data(), text.size());
}

void console_write_bytes(const char* bytes, unsigned long length) {
  std::fwrite(bytes, 1, length, stdout);
  std::fflush(stdout);
}

void console_write_error_bytes(const char* bytes, unsigned long length) {
  std::fflush(stdout);
  std::fwrite(bytes, 1, length, stderr);
  std::fflush(stderr);
}
