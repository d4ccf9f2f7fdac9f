// failure.h: numbered failures, what each was on, and the error report.
//
// A failure is raised where the fault is found, as a C++ exception: a `Failure` carrying its
// number, the statement the program was at, and what it was on (the file or directory as
// spelled, and the system's error number or a few words). All of it lies in fixed storage inside
// the thrown value, so raising allocates nothing beyond the exception itself, a failure caught
// and raised again keeps its context, and no clean-up on the way has anything to save or put
// back. Failures are caught in the program frame, which prints the error report and the line
// that names what the failure was on; the steps that look at a failure on the way (the
// harvester's scan takes the misses among them) say so where they do.
#pragma once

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
  // The run was asked to stop (interruption.h) and stopped at a safe point.
  kInterrupted = 80,
};

constexpr unsigned long kLongestSubject = 4096;
constexpr unsigned long kLongestWords = 256;

struct Failure {
  int number;            // one of failure_number
  int statement;         // the statement the program was at when it failed (for the report)
  int system_error = 0;  // the errno value behind it, or 0
  // What it was on, NUL-ended and cut to fit: the name as spelled on disk (or the directory as
  // the run entered it), "" for a failure on nothing named.
  char subject[kLongestSubject];
  // For a failure the system did not report: a few words on what was being read and where.
  char words[kLongestWords];

  // A failure on nothing named. Only the first byte of each text is written: a failure is
  // made cheaply, whatever its size.
  Failure(int n = 0, int at = 0) : number(n), statement(at) {
    subject[0] = '\0';
    words[0] = '\0';
  }
};

// The fixed message of a failure number ("File not found"); "Unprintable error" for others.
const char* failure_message(int number);

// Raises failure `number` at the current statement, on nothing named.
[[noreturn]] void fail(int number);

// Raises `number` on `subject`, the system error `system_error` (an errno value) behind it.
[[noreturn]] void fail_on(int number, std::string_view subject, int system_error);

// Raises the failure that system error `system_error` stands for, on `subject`.
[[noreturn]] void fail_system_on(int system_error, std::string_view subject);

// Raises `number` on `subject` with `words` saying what was being read and where
// ("line longer than 32767 bytes").
[[noreturn]] void fail_described(int number, std::string_view subject, std::string_view words);

// Raises `number` in place of `failure`, on what `failure` was on and at its statement (a
// failure that a caller turns into another).
[[noreturn]] void fail_as(int number, const Failure& failure);

// The line for standard error after the report of `failure`, allocating nothing:
//   "<executable>: <subject>: <the system's words for the error, or the failure's words>" LF
// "<executable>: <words>" without a subject; for a failure on nothing named,
// "<executable>: <failure message>" ("out of memory" for "Out of memory"). The subject and the
// words are shown as shown_bytes.h shows a station's bytes, the subject in double quotes when it
// begins or ends with a blank. Returns its length; kLongestFailureLine bytes always hold one (a
// longer subject is cut).
constexpr unsigned long kLongestFailureLine = 4 * (kLongestSubject + kLongestWords) + 64;
unsigned long format_failure_line(char* out, unsigned long capacity, const Failure& failure,
                                  const char* executable);

// The failure a system error number (errno value) stands for: ENOENT "File not found", ENOTDIR
// "Path not found", EACCES/EPERM/EROFS/EBUSY "Permission denied", ENOSPC/EDQUOT "Disk full",
// EMFILE/ENFILE "Too many files", EIO "Disk-media error", ENXIO/ENODEV "Disk not ready",
// EFBIG (a write past the file size limit, ulimit -f) "Disk full", anything else "Path/File
// access error".
int failure_from_system_error(int error_number);

// Marks the statement the program is about to carry out; the report names it. A run starts at
// statement 0.
void at_statement(int statement);

// The statement marked last (for failures that do not come through `fail`).
int current_statement();

// The report line for an uncaught failure, into `out` (at most `capacity` bytes with its closing
// NUL), allocating nothing:
//   CR LF, message, " in ", ["line N of "], "module NAME at address SSSS:OOOO", CR LF
// `module_code` becomes the first four hex digits, the statement the last four. Returns its
// length; kLongestErrorReport bytes always hold a whole report.
constexpr unsigned long kLongestErrorReport = 128;
unsigned long format_error_report(char* out, unsigned long capacity, const Failure& failure,
                                  const char* module_name, int module_code, bool with_line);
