// failure.h: numbered failures, the error trap, and the error report.
//
// A failure is raised where the fault is found (`fail`), as a C++ exception carrying its number
// and the statement the program was at. It is caught once, by the program frame, which prints
// the error report; the harvester's scan alone looks at failures on the way, and takes the
// misses among them.
#pragma once

#include <string>
#include <string_view>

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

// The raising procedures below are the rare path of every caller: they are compiled out of line
// and apart (cold), so that the code around their calls stays compact.

// Raises failure `number` at the current statement.
[[noreturn, gnu::cold, gnu::noinline]] void fail(int number);

// --- What a failure was on ---
//
// A failure raised on a file or a directory records there what it was on: the name (as spelled
// on disk, or the directory as the run entered it), and the system's error number or, for a
// failure the system did not report, a few words on what was being read. The frame prints it as
// one line on standard error after the report. The record is fixed storage: recording allocates
// nothing and costs a short copy, so a failure taken as a miss stays cheap. `fail` records
// nothing and clears the record, so a record never outlives the failure it belongs to.

// Raises `number` on `subject`, the system error `system_error` (an errno value) behind it.
[[noreturn, gnu::cold, gnu::noinline]] void fail_on(int number, std::string_view subject,
                                                    int system_error);

// Raises the failure that system error `system_error` stands for, on `subject`.
[[noreturn, gnu::cold, gnu::noinline]] void fail_system_on(int system_error,
                                                           std::string_view subject);

// Raises `number` on `subject` with `words` saying what was being read and where
// ("line longer than 32767 bytes").
[[noreturn, gnu::cold, gnu::noinline]] void fail_described(int number, std::string_view subject,
                                                           std::string_view words);

// Raises `number` in place of the failure recorded last, keeping its record (a failure that a
// caller turns into another).
[[noreturn, gnu::cold, gnu::noinline]] void fail_keeping_record(int number);

// The record itself, for cleanup that runs after a failure and may fail on its own: take it
// before, put it back after.
constexpr unsigned long kLongestSubject = 4096;
constexpr unsigned long kLongestWords = 256;
struct failure_record {
  bool set = false;
  int number = 0;                 // the failure it belongs to
  int system_error = 0;           // errno value, or 0
  char subject[kLongestSubject];  // NUL-ended, cut to fit
  char words[kLongestWords];      // NUL-ended, cut to fit; used when system_error is 0
};
const failure_record& current_failure_record();
void restore_failure_record(const failure_record& record);
void forget_failure_record();

// The line for standard error after the report of `failure`, allocating nothing:
//   "<executable>: <subject>: <the system's words for the error, or the recorded words>" LF
// "<executable>: <words>" without a subject; for a failure without a record of its own,
// "<executable>: <failure message>" ("out of memory" for "Out of memory"). Returns its length;
// kLongestFailureLine bytes always hold one (a longer subject is cut).
constexpr unsigned long kLongestFailureLine = kLongestSubject + kLongestWords + 64;
unsigned long format_failure_line(char* out, unsigned long capacity, const Failure& failure,
                                  const char* executable);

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
