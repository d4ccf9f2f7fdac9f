// The console side of the error report on Windows: the console API instead of a terminal's.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "console.h"

void console_start_streams() {
  std::fflush(stdout);
  std::fflush(stderr);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

void console_write_lines(const char* text) {
  for (const char* line = text; *line;) {
    const char* end = std::strchr(line, '\n');
    if (!end) {
      console_write_bytes(line, std::strlen(line));
      break;
    }
    console_write_bytes(line, static_cast<unsigned long>(end - line));
    console_write_bytes("\r\n", 2);
    line = end + 1;
  }
}

bool console_asks_for_help(const char* argument) {
  return std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0 ||
         std::strcmp(argument, "/?") == 0;
}

namespace {

// Shift, Ctrl, Alt, the Windows keys and the lock keys alone are no key press to go on with.
bool only_a_modifier(const KEY_EVENT_RECORD& key) {
  switch (key.wVirtualKeyCode) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_LWIN:
    case VK_RWIN:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
      return true;
  }
  return false;
}

// A console is told by GetConsoleMode, which fails on a redirected handle.
bool windows_error_is_console() {
  DWORD mode;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

// Reading input records takes one key without echo and without waiting for Enter, whatever the
// console's line mode.
void windows_wait_for_key() {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE), out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode;
  if (!GetConsoleMode(in, &mode) || !GetConsoleMode(out, &mode)) return;
  console_write("\r\nHit any key to return to system");
  Sleep(500);
  FlushConsoleInputBuffer(in);
  for (;;) {
    INPUT_RECORD record;
    DWORD got = 0;
    if (!ReadConsoleInputW(in, &record, 1, &got) || got == 0) break;  // no more input
    if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
        !only_a_modifier(record.Event.KeyEvent))
      break;
  }
  console_write("\r\n");
}

const console_seam kReal = {windows_error_is_console, windows_wait_for_key};

}  // namespace

const console_seam& real_console() {
  return kReal;
}
