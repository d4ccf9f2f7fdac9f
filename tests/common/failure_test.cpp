#include "failure.h"

#include <gtest/gtest.h>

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
  reset_error_trap();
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

class ErrorTrap : public ::testing::Test {
 protected:
  void SetUp() override { reset_error_trap(); }
  void TearDown() override { reset_error_trap(); }
  const Failure any_{kFileNotFound, 1};
};

TEST_F(ErrorTrap, UnarmedTakesNothing) {
  EXPECT_FALSE(error_trap_takes(any_));
  EXPECT_FALSE(in_handler_state());
}

TEST_F(ErrorTrap, ArmedTakesOneFailureThenNoneUntilResumed) {
  set_error_trap();
  EXPECT_FALSE(in_handler_state());
  EXPECT_TRUE(error_trap_takes(any_));
  EXPECT_TRUE(in_handler_state());
  // In handler state a further failure goes on to the report, of whatever kind.
  EXPECT_FALSE(error_trap_takes(any_));
  EXPECT_FALSE(error_trap_takes({kOverflow, 2}));
  EXPECT_TRUE(in_handler_state());
  resume_at();
  EXPECT_FALSE(in_handler_state());
  EXPECT_TRUE(error_trap_takes({kIllegalFunctionCall, 3}));  // still armed, every failure alike
  resume_at();
  EXPECT_TRUE(error_trap_takes(any_));
}

TEST_F(ErrorTrap, ArmingAgainDoesNotEndTheHandlerState) {
  set_error_trap();
  EXPECT_TRUE(error_trap_takes(any_));
  set_error_trap();
  EXPECT_TRUE(in_handler_state());
  EXPECT_FALSE(error_trap_takes(any_));
}

TEST_F(ErrorTrap, ResetUnarms) {
  set_error_trap();
  EXPECT_TRUE(error_trap_takes(any_));
  reset_error_trap();
  EXPECT_FALSE(in_handler_state());
  EXPECT_FALSE(error_trap_takes(any_));
}

}  // namespace
