/*
 * Answers the console's questions through the terminal calls of POSIX. Text goes out unchanged,
 * since LF already ends a line here.
 */
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "console.h"

void console_write_lines(const char* text) {
  console_write_bytes(text, std::strlen(text));
}

bool console_asks_for_help(const char* argument) {
  return std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0;
}

namespace {

bool posix_error_is_console() {
  return isatty(STDERR_FILENO);
}

void posix_wait_for_key() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return;
  console_write("\r\nHit any key to return to system");
  usleep(500 * 1000);
  termios saved;
  bool raw = tcgetattr(STDIN_FILENO, &saved) == 0;
  if (raw) {
    termios t = saved;
    // Without ICANON a read returns before Enter; VMIN 1 with VTIME 0 makes it block until one
    // byte is there.
    t.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &t);
  }
  // Keys typed during the pause are thrown away here, so they cannot end the wait.
  tcflush(STDIN_FILENO, TCIFLUSH);
  char key;
  if (read(STDIN_FILENO, &key, 1) < 0) key = 0;  // a key or the end of input ends the wait
  if (raw) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  console_write("\r\n");
}

const console_seam kReal = {posix_error_is_console, posix_wait_for_key};

}  // namespace

const console_seam& real_console() {
  return kReal;
}

void console_start_streams() {}
