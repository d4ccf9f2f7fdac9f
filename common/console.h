// console.h: the console side of a run: the error report's prompt and the notes for a sysop
// watching a run by hand.
#pragma once

#include <cstdio>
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

// Each system's part of console_start: the streams set to end every line in the system's line
// end (CR LF on Windows, where a text stream puts a CR before each LF).
void console_start_streams();

// Each system's exact write: `length` bytes at `bytes` to `stream` as they stand, even on
// Windows (no CR put before an LF), flushed; allocates nothing.
void console_write_exact(std::FILE* stream, const char* bytes, unsigned long length);

// Readies standard output and standard error for a run of `executable` ("talviren"): what is
// written to them as lines ends each line in the system's line end (LF; CR LF on Windows), so a
// log that gathers both holds one kind of line end; the error report, already in CR LF, goes out
// exactly (console_write_bytes).
void console_start(const char* executable);

// Writes `text` to standard output as it stands and flushes it.
void console_write(const std::string& text);

// The same for `length` bytes at `bytes`; allocates nothing (the report after "Out of memory").
void console_write_bytes(const char* bytes, unsigned long length);

// Writes `text`, lines that end in LF, to standard output in the system's own line ends (CR LF
// on Windows) and flushes it.
void console_write_lines(const char* text);

// True when `argument` asks for the usage text: "--help" or "-h", and on Windows "/?", "-?" and
// "/h" (or "/H") too, as the system's own programs take them.
bool console_asks_for_help(const char* argument);

// Writes out what was printed on standard output. True when all of it reached it; otherwise
// false, after a line on standard error in the system's words where it has them, such as
//   morskale: standard output: No space left on device
// ("not all that was printed could be written" where it has not).
bool standard_output_written();

// The exit status of a listing (a check, a dry run) whose standard output could not take all
// it printed.
constexpr int kOutputNotWritten = 2;

// The system's command that copies a file, for a hint to the sysop: "cp", on Windows "copy".
const char* console_copy_command();

// `length` bytes, lines that end in LF, to standard error in the system's line ends, after what
// standard output holds; allocates nothing.
void console_write_error_bytes(const char* bytes, unsigned long length);

// "<executable>: <text>" LF on standard error, only when standard error is a console: a note for
// a sysop who started the run by hand, which a scheduled run does not print.
void console_note(const std::string& text);

// "<executable>: <text>" LF on standard error, always: what a run that ends well has to tell the
// sysop (work left for the next run, a home directory it could not enter), which reaches the log
// of a scheduled run. `text` is the caller's, a station's bytes in it already shown
// (shown_bytes.h).
void console_say(const std::string& text);
