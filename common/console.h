// console.h: the console side of the error report.
#pragma once

#include <string>

// Readies standard output and standard error for a run: both carry exactly the bytes written
// to them (no CR is put before an LF, as a Windows runtime would do for text streams).
void console_start();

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

// `length` bytes to standard error, after what standard output holds; allocates nothing.
void console_write_error_bytes(const char* bytes, unsigned long length);

// When standard input and standard output are both terminals: CR LF, "Hit any key to return to
// system", a pause of about half a second, waiting key presses discarded, one key read without
// echo, CR LF. When either is redirected, nothing.
void console_wait_for_key();
