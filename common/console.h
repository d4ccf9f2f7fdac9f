// console.h: the console side of a run: the error report's prompt and the notes for a sysop
// watching a run by hand.
#pragma once

#include <string>

// The console's questions to the system, in one table that tests may change (as they change the
// file system's `fs`); each system's file (console_posix.cpp, console_windows.cpp) holds the
// real one.
struct console_seam {
  // True when standard error is a console (a terminal, or a Windows console window): someone
  // watches the run, rather than cron or the Task Scheduler.
  bool (*error_is_console)();
  // When standard input and standard output are both consoles: CR LF, "Hit any key to return to
  // system", a pause of about half a second, waiting key presses discarded, one key read without
  // echo, CR LF. When either is redirected, nothing.
  void (*wait_for_key)();
};

// The table in use. Starts as the real one; tests may change entries and must put them back.
extern console_seam console;
const console_seam& real_console();

// Each system's part of console_start: the streams set to carry their bytes as written.
void console_start_streams();

// Readies standard output and standard error for a run of `executable` ("talviren"): both carry
// exactly the bytes written to them (no CR is put before an LF, as a Windows runtime would do for
// text streams).
void console_start(const char* executable);

// Writes `text` to standard output as it stands and flushes it.
void console_write(const std::string& text);

// The same for `length` bytes at `bytes`; allocates nothing (the report after "Out of memory").
void console_write_bytes(const char* bytes, unsigned long length);

// Writes `text`, lines that end in LF, to standard output in the system's own line ends (CR LF
// on Windows, where standard output carries its bytes as they are written) and flushes it.
void console_write_lines(const char* text);

// True when `argument` asks for the usage text: "--help" or "-h", and on Windows "/?" too, as
// the system's own programs take it.
bool console_asks_for_help(const char* argument);

// The system's command that copies a file, for a hint to the sysop: "cp", on Windows "copy".
const char* console_copy_command();

// `length` bytes to standard error, after what standard output holds; allocates nothing.
void console_write_error_bytes(const char* bytes, unsigned long length);

// "<executable>: <text>" LF on standard error, only when standard error is a console: a note for
// a sysop who started the run by hand, which a scheduled run does not print.
void console_note(const std::string& text);

// "<executable>: <text>" LF on standard error, always: what a run that ends well has to tell the
// sysop (work left for the next run, a home directory it could not enter), which reaches the log
// of a scheduled run. `text` is the caller's, a station's bytes in it already shown
// (shown_bytes.h).
void console_say(const std::string& text);
