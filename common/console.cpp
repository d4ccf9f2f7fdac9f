// The console's writes, alike on every system; console_posix.cpp and console_windows.cpp hold
// each system's start and its seam.
#include "console.h"

#include <cstdio>

namespace {

const char* g_executable = "";

}  // namespace

console_seam console = real_console();

void console_start(const char* executable) {
  g_executable = executable;
  console_start_streams();
}

void console_write(const std::string& text) {
  console_write_bytes(text.data(), text.size());
}

void console_write_bytes(const char* bytes, unsigned long length) {
  console_write_exact(stdout, bytes, length);
}

void console_write_error_bytes(const char* bytes, unsigned long length) {
  std::fflush(stdout);
  std::fwrite(bytes, 1, length, stderr);
  std::fflush(stderr);
}

void console_note(const std::string& text) {
  if (console.error_is_console()) console_say(text);
}

void console_say(const std::string& text) {
  const std::string line = std::string(g_executable) + ": " + text + "\n";
  console_write_error_bytes(line.data(), line.size());
}
