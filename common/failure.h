// failure.h: numbered failures, the error trap, and the error report.
//
// A failure is raised where the fault is found (`fail`), as a C++ exception carrying its number
// and the statement the program was at. It is caught once, by the program frame, which prints
// the error report; the harvester's scan alone looks at failures on the way, and takes the
// misses among them.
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

// Marks the statement the program is about to carry out; the report names it. A run starts at
// statement 0.
void at_statement(int statement);

// The statement marked last (for failures that do not come through `fail`).
int current_statement();

// The report line for an uncaught failure:
//   CR LF, message, " in ", ["line N of "], "module NAME at address SSSS:OOOO", CR LF
// `module_code` becomes the first four hex digits, the statement the last four.
std::string error_report(const Failure& failure, const char* module_name, int module_code,
                         bool with_line);

// The same report into `out` (at most `capacity` bytes with its closing NUL), allocating
// nothing; returns its length. kLongestErrorReport bytes always hold a whole report.
constexpr unsigned long kLongestErrorReport = 128;
unsigned long format_error_report(char* out, unsigned long capacity, const Failure& failure,
                                  const char* module_name, int module_code, bool with_line);
