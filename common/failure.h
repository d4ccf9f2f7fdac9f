// failure.h: numbered failures, the error trap, and the error report.
//
// A failure is raised where the fault is found (`fail`), as a C++ exception carrying its number
// and the statement the program was at. It is caught once: by the program frame, which prints the
// error report, or by a program that has armed the error trap and wraps the trapped region in a
// try block that asks `error_trap_takes`.
#pragma once

#include <string>

enum failure_number : int {
  kIllegalFunctionCall = 5,
  kOverflow = 6,
  kOutOfMemory = 7,
  kOutOfStringSpace = 14,
  kBadFileNameOrNumber = 52,
  kFileNotFound = 53,
  kBadFileMode = 54,
  kFileAlreadyOpen = 55,
  kDiskFull = 61,
  kInputPastEndOfFile = 62,
  kTooManyFiles = 67,
  kPermissionDenied = 70,
  kDiskNotReady = 71,
  kDiskMediaError = 72,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
};

struct Failure {
  int number;     // one of failure_number
  int statement;  // the statement the program was at when it failed (for the report)
};

// The fixed message of a failure number ("File not found"); "Unprintable error" for others.
const char* failure_message(int number);

// Raises failure `number` at the current statement.
[[noreturn]] void fail(int number);

// The failure a system error number (errno value) stands for: ENOENT "File not found", ENOTDIR
// "Path not found", EACCES/EPERM/EROFS "Permission denied", ENOSPC/EDQUOT "Disk full",
// EMFILE/ENFILE "Too many files", EIO "Disk-media error", ENXIO/ENODEV "Disk not ready",
// anything else "Path/File access error".
int failure_from_system_error(int error_number);

// Marks the statement the program is about to carry out; the report names it.
void at_statement(int statement);

// Error trap. Unarmed at the start of a run; `set_error_trap` arms it. While it is armed and the
// run is not in handler state, `error_trap_takes` accepts a failure and puts the run in handler
// state; in handler state (or unarmed) it accepts nothing, so the failure goes on to the frame.
// `resume_at` ends the handler state; the trap stays armed.
void set_error_trap();
bool error_trap_takes(const Failure& failure);
void resume_at();
bool in_handler_state();
void reset_error_trap();

// The report line for an uncaught failure:
//   CR LF, message, " in ", ["line N of "], "module NAME at address SSSS:OOOO", CR LF
// `module_code` becomes the first four hex digits, the statement the last four.
std::string error_report(const Failure& failure, const char* module_name, int module_code,
                         bool with_line);
