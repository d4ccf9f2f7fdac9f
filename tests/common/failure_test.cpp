#include "failure.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "station_dir.h"

namespace {

struct message_case {
  int number;
  const char* message;
};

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

TEST(Fail, CarriesNumberAndStatement) {
  at_statement(1234);
  try {
    fail(kDiskFull);
    ADD_FAILURE() << "fail returned";
  } catch (const Failure& f) {
    EXPECT_EQ(f.number, kDiskFull);
    EXPECT_EQ(f.statement, 1234);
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
  for (const auto& c : kReportCases)
    EXPECT_EQ(visible(error_report(c.failure, c.module, c.module_code, c.with_line)),
              visible(c.want))
        << c.failure.number << " " << c.module;
}

TEST(ErrorReport, TheAllocationFreeFormGivesTheSameBytes) {
  for (const auto& c : kReportCases) {
    char out[kLongestErrorReport];
    unsigned long n =
        format_error_report(out, sizeof out, c.failure, c.module, c.module_code, c.with_line);
    EXPECT_EQ(std::string(out, n), c.want) << c.failure.number;
  }
  // The longest message with the longest statement still fits whole.
  char out[kLongestErrorReport];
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
  for (const auto& c : cases)
    EXPECT_STREQ(failure_message(failure_from_system_error(c.error)), failure_message(c.failure))
        << std::strerror(c.error);
}

}  // namespace
