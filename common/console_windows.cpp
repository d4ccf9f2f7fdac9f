// The console side of the error report on Windows: the console API instead of a terminal's.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "console.h"
#include "interruption.h"

// Text streams: the runtime puts a CR before every LF written, so every line a program prints
// ends in CR LF.
void console_start_streams() {
  std::fflush(stdout);
  std::fflush(stderr);
  _setmode(_fileno(stdout), _O_TEXT);
  _setmode(_fileno(stderr), _O_TEXT);
}

// The stream is made binary for the write and text again after it.
void console_write_exact(std::FILE* stream, const char* bytes, unsigned long length) {
  std::fflush(stream);
  const int fd = _fileno(stream);
  const int mode = _setmode(fd, _O_BINARY);
  std::fwrite(bytes, 1, length, stream);
  std::fflush(stream);
  if (mode != -1) _setmode(fd, mode);
}

bool console_asks_for_help(const char* argument) {
  // The forms Windows programs take, a switch's letter in either case.
  for (const char* form : {"--help", "-h", "/?", "-?", "/h", "/H"})
    if (std::strcmp(argument, form) == 0) return true;
  return false;
}

const char* console_copy_command() {
  return "copy";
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

// Set when a request to stop comes, so that a wait for the run lock ends at once.
HANDLE g_request_event = nullptr;
bool g_watching = false;

// The console's handler runs in a thread of its own. Ctrl-C and Ctrl-Break are then done with;
// after closing the console window (or a shutdown) the system ends the process once the handler
// returns, so it waits instead: the run reaches its next safe point and ends the process first
// (the system still ends it after its own few seconds).
BOOL WINAPI mark_console_event(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
      mark_interruption(interrupted_by_ctrl_c);
      break;
    case CTRL_BREAK_EVENT:
      mark_interruption(interrupted_by_ctrl_break);
      break;
    case CTRL_CLOSE_EVENT:
      mark_interruption(interrupted_by_console_close);
      break;
    case CTRL_SHUTDOWN_EVENT:
      mark_interruption(interrupted_by_shutdown);
      break;
    default:
      return FALSE;
  }
  if (g_request_event) SetEvent(g_request_event);
  if (event == CTRL_CLOSE_EVENT || event == CTRL_SHUTDOWN_EVENT) Sleep(INFINITE);
  return TRUE;
}

}  // namespace

const console_seam& real_console() {
  return kReal;
}

void console_watch_interruptions(bool watch) {
  if (watch == g_watching) return;
  g_watching = watch;
  if (watch) {
    if (!g_request_event) g_request_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (g_request_event) ResetEvent(g_request_event);
  }
  SetConsoleCtrlHandler(mark_console_event, watch ? TRUE : FALSE);
}

void* interruption_event() {
  return g_request_event;
}
