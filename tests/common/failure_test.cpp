/*
 * Checks how a failure is raised, carried in a thrown Failure, and turned into text. The statement
 * number is set beforehand through at_statement, and the fail functions copy it into the Failure
 * they throw along with a number, a subject and a system error. Two formatters are then compared
 * byte for byte with expected output: an error report giving module and address, and a one-line
 * message prefixed with the executable's name. The statement number is shared state that outlives
 * a test, so tests that set it put it back to 0.
 */
#include "failure.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "station_dir.h"

namespace {

struct message_case {
  int number;
  const char* message;
};

// The numbers are literals, not the k constants, so each message is tied to the number itself and
// a renumbered constant cannot shift both sides together.
const message_case kMessageCases[] = {
    {5, "Illegal function call"},
    {6, "Overflow"},
    {7, "Out of memory"},
    {14, "Out of string space"},
    {52, "Bad file name or number"},
    {53, "File not found"},
    {54, "Bad file mode"},
    {55, "File already open"},
    {61, "Disk full"},
    {62, "Input past end of file"},
    {67, "Too many files"},
    {70, "Permission denied"},
    {71, "Disk not ready"},
    {72, "Disk-media error"},
    {75, "Path/File access error"},
    {76, "Path not found"},
};

TEST(FailureMessage, EveryNumberHasItsMessage) {
  for (const auto& c : kMessageCases)
    EXPECT_STREQ(failure_message(c.number), c.message) << c.number;
}

TEST(Fail, CarriesNumberStatementAndWhatItWasOn) {
  at_statement(1234);
  try {
    fail(kDiskFull);
    // Reached only if fail returns; without it the handler's checks would be skipped and the test
    // would pass.
    ADD_FAILURE() << "fail returned";
  } catch (const Failure& f) {
    EXPECT_EQ(f.number, kDiskFull);
    EXPECT_EQ(f.statement, 1234);
    EXPECT_STREQ(f.subject, "");
    EXPECT_EQ(f.system_error, 0);
  }
  // A different statement from the first block, so a leftover 1234 would be noticed.
  at_statement(77);
  try {
    // No failure number is passed: kPermissionDenied has to be derived from EACCES.
    fail_system_on(EACCES, "HLOOKUP.BB");
  } catch (const Failure& f) {
    EXPECT_EQ(f.number, kPermissionDenied);
    EXPECT_EQ(f.statement, 77);
    EXPECT_STREQ(f.subject, "HLOOKUP.BB");
    EXPECT_EQ(f.system_error, EACCES);
  }
  at_statement(0);
}

struct report_case {
  Failure failure;
  const char* module;
  int module_code;
  bool with_line;
  const char* want;
};

const report_case kReportCases[] = {
    {{kFileNotFound, 7},
     "MORSKALE",
     0x1A2B,
     false,
     "\r\nFile not found in module MORSKALE at address 1A2B:0007\r\n"},
    {{kInputPastEndOfFile, 60},
     "TALVIREN",
     0xFF,
     true,
     "\r\nInput past end of file in line 60 of module TALVIREN at address 00FF:003C\r\n"},
    {{kPathFileAccessError, 0xABCD},
     "MORSKALE",
     0xbeef,
     false,
     "\r\nPath/File access error in module MORSKALE at address BEEF:ABCD\r\n"},
    {{kOverflow, 0},
     "TALVIREN",
     0,
     true,
     "\r\nOverflow in line 0 of module TALVIREN at address 0000:0000\r\n"},
};

TEST(ErrorReport, Format) {
  for (const auto& c : kReportCases) {
    char out[kLongestErrorReport];
    unsigned long n =
        format_error_report(out, sizeof out, c.failure, c.module, c.module_code, c.with_line);
    EXPECT_EQ(std::string(out, n), c.want) << c.failure.number;
  }
  // The longest message with the longest statement still fits whole.
  char out[kLongestErrorReport];
  // The lowest int is written as a subtraction because 2147483648 does not fit an int. Its bit
  // pattern is 0x80000000, and the address shows only the low 16 bits, hence FFFF:0000.
  unsigned long n = format_error_report(out, sizeof out, {kInputPastEndOfFile, -2147483647 - 1},
                                        "TALVIREN", 0xFFFF, true);
  EXPECT_EQ(std::string(out, n),
            "\r\nInput past end of file in line -2147483648 of module TALVIREN at address "
            "FFFF:0000\r\n");
}

// Every system error the failure table names, and one it does not.
TEST(FailureFromSystemError, Table) {
  struct errno_case {
    int error;
    int failure;
  };
  const errno_case cases[] = {
      {ENOENT, kFileNotFound},
      {ENOTDIR, kPathNotFound},
      {EACCES, kPermissionDenied},
      {EPERM, kPermissionDenied},
      {EROFS, kPermissionDenied},
      {ENOSPC, kDiskFull},
      {EDQUOT, kDiskFull},
      {EMFILE, kTooManyFiles},
      {ENFILE, kTooManyFiles},
      {EIO, kDiskMediaError},
      {ENXIO, kDiskNotReady},
      {ENODEV, kDiskNotReady},
      {EISDIR, kPathFileAccessError},
      {ELOOP, kPathFileAccessError},
      {EINVAL, kPathFileAccessError},
  };
  // Messages are compared rather than numbers, so a mismatch prints as readable text.
  for (const auto& c : cases)
    EXPECT_STREQ(failure_message(failure_from_system_error(c.error)), failure_message(c.failure))
        << std::strerror(c.error);
}

// The line after the report: what the failure was on, in the system's words or its own.
std::string failure_line_of(const std::function<void()>& raise, const char* executable) {
  try {
    raise();
  } catch (const Failure& f) {
    char out[kLongestFailureLine];
    return std::string(out, format_failure_line(out, sizeof out, f, executable));
  }
  // Matches no expected line, so a case that raises nothing fails its comparison.
  return "<nothing raised>";
}

TEST(FailureLine, NamesWhatTheFailureWasOn) {
  struct line_case {
    const char* what;
    std::function<void()> raise;
    const char* want;
  };
  const line_case cases[] = {
      {"a system error", [] { fail_system_on(ENOENT, "hlookup.bb"); },
       "morskale: hlookup.bb: No such file or directory\n"},
      {"a number of its own, the system's words",
       [] { fail_on(kPathFileAccessError, "HLOOKUP.OLD", EEXIST); },
       "morskale: HLOOKUP.OLD: File exists\n"},
      {"words",
       [] { fail_described(kOutOfStringSpace, "BB123.MSG", "line longer than 32767 bytes"); },
       "morskale: BB123.MSG: line longer than 32767 bytes\n"},
      {"words without a subject", [] { fail_described(kOverflow, "", "too large"); },
       "morskale: too large\n"},
      {"on nothing named: the failure's message", [] { fail(kIllegalFunctionCall); },
       "morskale: Illegal function call\n"},
      {"a plain failure after a caught one on a file is on nothing named",
       [] {
         try {
           fail_system_on(EIO, "LOOKUP.IN");
         } catch (const Failure&) {
         }
         fail(kBadFileNameOrNumber);
       },
       "morskale: Bad file name or number\n"},
      {"a failure turned into another keeps what it was on",
       [] {
         try {
           fail_system_on(EACCES, "HLOOKUP.NEW -> HLOOKUP.BB");
         } catch (const Failure& f) {
           // The number changes but the system error stays EACCES, so the line still says
           // "Permission denied" and not the new number's message.
           fail_as(kPathFileAccessError, f);
         }
       },
       "morskale: HLOOKUP.NEW -> HLOOKUP.BB: Permission denied\n"},
      {"out of memory after a caught failure on a file",
       [] {
         try {
           fail_system_on(EIO, "LOOKUP.IN");
         } catch (const Failure&) {
         }
         // Thrown directly, so no fail function runs in between that could clear what the first
         // failure left; LOOKUP.IN must still not show up.
         throw Failure{kOutOfMemory, 0};
       },
       "morskale: out of memory\n"},
      // A clean-up that fails on its own on the way out does not change the failure that goes
      // on: no clean-up has anything to save and put back.
      {"a failure raised again after a clean-up that failed keeps its own subject",
       [] {
         try {
           fail_system_on(ENOSPC, "NEWADR.IN");
         } catch (const Failure&) {
           try {
             fail_system_on(ENOSPC, "LOOKUP.TMP");
           } catch (const Failure&) {
           }
           // The inner handler has ended, so this rethrows the outer failure. Both carry ENOSPC,
           // which leaves the subject as the only thing telling them apart.
           throw;
         }
       },
       "morskale: NEWADR.IN: No space left on device\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(failure_line_of(c.raise, "morskale"), c.want) << c.what;
}

TEST(FailAs, KeepsTheStatementAndWhatTheFailureWasOn) {
  at_statement(60);
  Failure first;
  try {
    fail_system_on(EIO, "HLOOKUP.NEW -> HLOOKUP.BB");
  } catch (const Failure& f) {
    // The copy must hold the subject too, as it is used after the caught exception is gone.
    first = f;
  }
  // With the current statement at 0, the 60 expected below can only come from the kept failure.
  at_statement(0);
  try {
    fail_as(kPathFileAccessError, first);
  } catch (const Failure& f) {
    EXPECT_EQ(f.number, kPathFileAccessError);
    EXPECT_EQ(f.statement, 60);
    EXPECT_EQ(f.system_error, EIO);
    EXPECT_STREQ(f.subject, "HLOOKUP.NEW -> HLOOKUP.BB");
  }
}

TEST(FailureLine, ALongSubjectIsCutToOneWholeLine) {
  const std::string subject(3 * kLongestSubject, 'd');
  const std::string line = failure_line_of([&] { fail_system_on(EIO, subject); }, "talviren");
  EXPECT_LT(line.size(), kLongestFailureLine);
  // rfind with position 0 is a prefix test. The subject is cut to kLongestSubject - 1 characters,
  // and the system's words still follow it.
  EXPECT_EQ(line.rfind(
                "talviren: " + std::string(kLongestSubject - 1, 'd') + ": Input/output error\n", 0),
            0u);
  try {
    fail_system_on(EIO, subject);
  } catch (const Failure& f) {
    // The prefix "talviren: " takes 10 characters, four of the subject follow and the newline
    // makes 15, one less than the buffer. The newline survives even when the text before it is
    // cut.
    char small[16];
    unsigned long n = format_failure_line(small, sizeof small, f, "talviren");
    EXPECT_EQ(std::string(small, n), "talviren: dddd\n");
  }
}

}  // namespace
