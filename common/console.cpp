// The console's writes, alike on every system; console_posix.cpp and console_windows.cpp hold
// each system's start and its seam.
#include "console.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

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

void console_write_lines(const char* text) {
  std::fputs(text, stdout);  // a text stream: the system's line ends
  std::fflush(stdout);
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

bool standard_output_written() {
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  if (flushed && !std::ferror(stdout)) return true;
  // The flush of what is left fails with the system's error (the C library keeps what a failed
  // write did not take); where an earlier write failed and its bytes went, nothing tells why.
  const int error = flushed ? 0 : errno;
  console_say(std::string("standard output: ") +
              (error != 0 ? std::strerror(error) : "not all that was printed could be written"));
  return false;
}
