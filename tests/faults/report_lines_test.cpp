// The error reports the sysop's guides quote, checked whole, address included, and what a failed
// run leaves in the files whose channels were still open.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <functional>

#include "fault_seam.h"
#include "morskale.h"
#include "station_dir.h"
#include "talviren.h"

namespace {

const std::string kRecordA = " Q0AAA      .#SOCAL.CA.USA.NA";
const std::string kRecordB = " Q0BBB      .AZ.USA.NA";
const std::string kRecordC = " Q1CCC      .NY.USA.NA";

// A station with a lookup file and a one-record harvest, before the program runs.
struct report_station : station {
  report_station() {
    write_file(msg("HLOOKUP.BB"), crlf({kRecordA, kRecordC}));
    write_file(msg("LOOKUP.IN"), crlf({kRecordB}));
    write_file(msg("MSGNO.FIL"), " 1 \r\n");
    write_file(msg("BB1.MSG"), "R:240101/1200Z @:QX0ABC.CA.USA.NA\r\n");
  }
};

// Each line is quoted in README.md, docs/reliability.md or a man page.
TEST(DocumentedReports, AreExactlyWhatTheProgramsPrint) {
  struct report_case {
    const char* where;
    int (*program)(int, const char* const*);
    std::function<void(report_station&)> prepare;
    fault_plan fault;
    const char* report;
  };
  const report_case cases[] = {
      {"README, morskale.1: no lookup file",
       morskale_main,
       [](report_station& s) { std::remove(s.msg("HLOOKUP.BB").c_str()); },
       {},
       "\r\nFile not found in module MORSKALE at address 2B02:0032\r\n"},
      {"reliability.md: a full disk",
       morskale_main,
       [](report_station&) {},
       {op_write, 1, ENOSPC, false},
       "\r\nDisk full in module MORSKALE at address 2B02:003C\r\n"},
      {"talviren.1: a directory in the numbering",
       talviren_main,
       [](report_station& s) { make_dir(s.msg("BB2.MSG")); },
       {},
       "\r\nPath/File access error in line 70 of module TALVIREN at address 1A01:0046\r\n"},
  };
  for (const auto& c : cases) {
    report_station s;
    c.prepare(s);
    install_fault_seam(c.fault);
    process_result r = run_in_process(c.program, s.home());
    remove_fault_seam();
    EXPECT_EQ(r.status, 1) << c.where;
    EXPECT_EQ(visible(r.out), visible(c.report)) << c.where;
  }
}

TEST(FailedRun, WritesOutWhatItsOpenChannelsHold) {
  // morskale logs B0 while it reads the line of C1, then meets a line holding an LF: the log
  // line reaches NEWADR.IN although the run fails.
  report_station u;
  write_file(u.msg("HLOOKUP.BB"), crlf({kRecordA, kRecordC}) + "junk\nmore\r\n");
  process_result r = run_in_process(morskale_main, u.home());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("Bad file mode"), std::string::npos) << visible(r.out);
  EXPECT_EQ(visible(read_file(u.msg("NEWADR.IN")).value_or("<missing>")),
            visible(crlf({kRecordB})));
  EXPECT_EQ(read_file(u.msg("LOOKUP.IN")), crlf({kRecordB}));

  // talviren captures message 1, then cannot read message 2: the captured line is in LOOKUP.IN.
  report_station h;
  write_file(h.msg("BB2.MSG"), "R:240101/1200Z @:QX0DEF.CA.USA.NA\r\n");
  install_fault_seam({op_read, 0, 0, false});
  process_result counting = run_in_process(talviren_main, h.home());
  long reads_before_bb2 = 0;
  for (const fs_call& call : call_log()) {
    if (call.op != op_read) continue;
    ++reads_before_bb2;
    if (call.name == "BB2.MSG") break;
  }
  remove_fault_seam();
  ASSERT_EQ(counting.status, 0);
  report_station h2;
  write_file(h2.msg("BB2.MSG"), "R:240101/1200Z @:QX0DEF.CA.USA.NA\r\n");
  install_fault_seam({op_read, reads_before_bb2, EIO, false});
  r = run_in_process(talviren_main, h2.home());
  remove_fault_seam();
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("Disk-media error"), std::string::npos) << visible(r.out);
  EXPECT_EQ(visible(read_file(h2.msg("LOOKUP.IN")).value_or("<missing>")),
            visible(crlf({kRecordB, "R:240101/1200Z @:QX0ABC.CA.USA.NA"})));
  EXPECT_EQ(read_file(h2.msg("MSGNO.FIL")), " 1 \r\n");
}

}  // namespace
