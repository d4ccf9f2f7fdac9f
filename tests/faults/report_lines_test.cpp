// The failures the sysop's guides tell of, their reports and the line on standard error checked
// whole, and what a failed run leaves in the files whose channels were still open.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>

#include "fault_seam.h"
#include "file_system.h"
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

// The plan that fails the `nth` call of `op` on `file` with `error`, found in a fault-free run
// of `program` (with `args`) on a station made ready by `prepare`.
fault_plan at_call_on(int (*program)(int, const char* const*),
                      const std::function<void(report_station&)>& prepare, fs_operation op,
                      const std::string& file, long nth, int error,
                      const std::vector<std::string>& args = {}) {
  report_station s;
  prepare(s);
  install_fault_seam();
  run_in_process(program, s.home(), args);
  long of_op = 0, of_file = 0;
  fault_plan plan;
  for (const fs_call& call : call_log()) {
    if (call.op != op) continue;
    ++of_op;
    if (call.name == file && ++of_file == nth) {
      plan = {op, of_op, error, false};
      break;
    }
  }
  remove_fault_seam();
  return plan;
}

// The disk that fills up: the first write stores half its bytes and says so.
long (*g_seam_write)(int, const void*, unsigned long) = nullptr;
bool g_cut_done = false;
long write_cut_short(int fd, const void* bytes, unsigned long n) {
  if (g_cut_done || n < 2) return g_seam_write(fd, bytes, n);
  g_cut_done = true;
  return g_seam_write(fd, bytes, n / 2);
}

std::vector<std::string> numbered(int count) {
  std::vector<std::string> v;
  for (int i = 0; i < count; ++i) {
    char call[8];
    std::snprintf(call, sizeof call, " Q5%c%c%c", 'A' + i / 676, 'A' + i / 26 % 26, 'A' + i % 26);
    v.push_back(std::string(call) + "      .CA.USA.NA");
  }
  return v;
}

// Every failure that README.md, docs/reliability.md or a man page tells of: the report on
// standard output, exactly, address included, and standard error, exactly: what the command
// interpreter said on the way, then the line that names what the failure was on.
struct documented_case {
  const char* where;
  int (*program)(int, const char* const*);
  std::function<void(report_station&)> prepare;
  const char* report;
  std::function<std::string(const report_station&)> err;
  // A fault: the nth call of `op` on `on_file` fails with `error` (no fault without a file).
  fs_operation op = op_open;
  const char* on_file = nullptr;
  long nth = 1;
  int error = 0;
  bool cut_short = false;  // the first write stores half its bytes
};

std::function<std::string(const report_station&)> err(const std::string& text) {
  return [text](const report_station&) { return text; };
}

void no_lookup_file(report_station& s) {
  std::remove(s.msg("HLOOKUP.BB").c_str());
}
void nothing(report_station&) {}

const char kDelComplaint[] = "File not found\r\n";  // "DEL HLOOKUP.OLD" without one

const documented_case kDocumentedCases[] = {
    {"README, morskale.1, reliability.md: no lookup file", morskale_main, no_lookup_file,
     "\r\nFile not found in module MORSKALE at address 2B02:0032\r\n",
     err("morskale: HLOOKUP.BB: No such file or directory (a new station starts with an empty "
         "HLOOKUP.BB)\n")},
    {"reliability.md: the one state that needs a hand", morskale_main,
     [](report_station& s) {
       std::rename(s.msg("HLOOKUP.BB").c_str(), s.msg("HLOOKUP.OLD").c_str());
       write_file(s.msg("HLOOKUP.NEW"), crlf({kRecordA, kRecordB, kRecordC}));
     },
     "\r\nFile not found in module MORSKALE at address 2B02:0032\r\n",
     err("morskale: HLOOKUP.BB: No such file or directory (HLOOKUP.OLD is the last lookup "
         "file: cp HLOOKUP.OLD HLOOKUP.BB to go on from it, or delete HLOOKUP.OLD to start "
         "anew)\n")},
    {"reliability.md: a full disk", morskale_main, nothing,
     "\r\nDisk full in module MORSKALE at address 2B02:003C\r\n",
     err("morskale: HLOOKUP.NEW: No space left on device\n"), op_write, "HLOOKUP.NEW", 1, ENOSPC},
    {"reliability.md, README: a write that the disk cut short", morskale_main, nothing,
     "\r\nDisk full in module MORSKALE at address 2B02:003C\r\n",
     err("morskale: HLOOKUP.NEW: the disk is full: a write stored only part of its bytes\n"),
     op_open, nullptr, 1, 0, true},
    {"reliability.md: a disk error", morskale_main, nothing,
     "\r\nDisk-media error in module MORSKALE at address 2B02:0032\r\n",
     err("morskale: HLOOKUP.BB: Input/output error\n"), op_read, "HLOOKUP.BB", 2, EIO},
    {"reliability.md: refused access", morskale_main, nothing,
     "\r\nPermission denied in module MORSKALE at address 2B02:001E\r\n",
     err("morskale: LOOKUP.IN: Permission denied\n"), op_open, "LOOKUP.IN", 1, EACCES},
    {"reliability.md: too many open files", morskale_main, nothing,
     "\r\nToo many files in module MORSKALE at address 2B02:0032\r\n",
     err("morskale: HLOOKUP.NEW: Too many open files\n"), op_open, "HLOOKUP.NEW", 1, EMFILE},
    {"README, reliability.md, morskale.1: HLOOKUP.BB with LF-only line ends", morskale_main,
     [](report_station& s) { write_file(s.msg("HLOOKUP.BB"), kRecordA + "\n" + kRecordC + "\n"); },
     "\r\nBad file mode in module MORSKALE at address 2B02:0032\r\n",
     err("morskale: HLOOKUP.BB: a line holds an LF (LF-only line ends?)\n")},
    {"reliability.md, morskale.1: a Ctrl-Z inside HLOOKUP.BB", morskale_main,
     [](report_station& s) {
       write_file(s.msg("HLOOKUP.BB"), crlf({kRecordA}) + "\x1a" + crlf({kRecordC}));
     },
     "\r\nBad file mode in module MORSKALE at address 2B02:0032\r\n",
     err("morskale: HLOOKUP.BB: line 2: a Ctrl-Z before the end of the file\n")},
    {"README, reliability.md, morskale.1: LOOKUP.IN with LF-only line ends", morskale_main,
     [](report_station& s) { write_file(s.msg("LOOKUP.IN"), kRecordB + "\n" + kRecordC + "\n"); },
     "\r\nBad file mode in module MORSKALE at address 2B02:001E\r\n",
     err("morskale: LOOKUP.IN: a line holds an LF (LF-only line ends?)\n")},
    {"morskale.1: a lookup-file line longer than 32767 bytes", morskale_main,
     [](report_station& s) {
       write_file(s.msg("HLOOKUP.BB"), crlf({kRecordA, std::string(40000, 'x'), kRecordC}));
     },
     "\r\nOut of string space in module MORSKALE at address 2B02:0032\r\n",
     err("morskale: HLOOKUP.BB: line longer than 32767 bytes\n")},
    {"reliability.md, README: the old HLOOKUP.OLD cannot be deleted", morskale_main,
     [](report_station& s) {
       make_dir(s.msg("HLOOKUP.OLD"));
       write_file(s.msg("HLOOKUP.OLD") + "/keep", "x");
     },
     "\r\nPath/File access error in module MORSKALE at address 2B02:0019\r\n",
     err("morskale: HLOOKUP.OLD: Is a directory\n")},
    {"reliability.md, morskale.1: a read-only HLOOKUP.OLD", morskale_main,
     [](report_station& s) { write_file(s.msg("HLOOKUP.OLD"), crlf({kRecordA})); },
     "\r\nPermission denied in module MORSKALE at address 2B02:0019\r\n",
     err("morskale: HLOOKUP.OLD: read-only, so the run may not replace or delete it\n"), op_check,
     "HLOOKUP.OLD", 1, EROFS},
    {"README.txt: a read-only LOOKUP.IN on Windows, at the update", morskale_main, nothing,
     "\r\nPermission denied in module MORSKALE at address 2B02:0019\r\n",
     err("morskale: LOOKUP.IN: read-only, so the run may not replace or delete it\n"), op_check,
     "LOOKUP.IN", 1, EROFS},
    // The Windows seam refuses to open a file with the read-only attribute for appending.
    {"README.txt: a read-only LOOKUP.IN on Windows, at the harvest", talviren_main, nothing,
     "\r\nPermission denied in line 40 of module TALVIREN at address 1A01:0028\r\n",
     err("talviren: LOOKUP.IN: Permission denied\n"), op_open, "LOOKUP.IN", 1, EACCES},
    {"README.txt: a read-only MSGNO.FIL on Windows", talviren_main, nothing,
     "\r\nPermission denied in line 30 of module TALVIREN at address 1A01:001E\r\n",
     err("talviren: MSGNO.FIL: Permission denied\n"), op_open, "MSGNO.FIL", 1, EACCES},
    {"reliability.md, morskale.1: HLOOKUP.BB held by another program at the rotation",
     morskale_main, nothing, "\r\nPermission denied in module MORSKALE at address 2B02:003C\r\n",
     err(std::string(kDelComplaint) +
         "morskale: HLOOKUP.BB: in use by another program, so the run may not replace or delete "
         "it\n"),
     op_rename, "HLOOKUP.NEW HLOOKUP.BB", 1, EBUSY},
    {"reliability.md, README, morskale.1: HLOOKUP.NEW cannot be renamed to HLOOKUP.BB",
     morskale_main, nothing,
     "\r\nPath/File access error in module MORSKALE at address 2B02:003C\r\n",
     err(std::string(kDelComplaint) + "morskale: HLOOKUP.NEW -> HLOOKUP.BB: Input/output error\n"),
     op_rename, "HLOOKUP.NEW HLOOKUP.BB", 1, EIO},
    {"reliability.md: the directory cannot be brought to the disk", morskale_main, nothing,
     "\r\nDisk-media error in module MORSKALE at address 2B02:003C\r\n",
     [](const report_station& s) {
       return std::string(kDelComplaint) + "morskale: " + s.msgs() + ": Input/output error\n";
     },
     // The first sync of the directory follows the backup's taking its place (and brings the
     // name of the NEWADR.IN the run created to the disk); the second follows the replace.
     op_sync, ".", 2, EIO},
    {"reliability.md: LOOKUP.IN cannot be replaced by the unread lines", morskale_main,
     [](report_station& s) { write_file(s.msg("LOOKUP.IN"), crlf(numbered(510))); },
     "\r\nDisk-media error in module MORSKALE at address 2B02:003C\r\n",
     err(std::string(kDelComplaint) + "morskale: LOOKUP.TMP -> LOOKUP.IN: Input/output error\n"),
     op_rename, "LOOKUP.TMP LOOKUP.IN", 1, EIO},
    {"reliability.md: no MORSKALE.INI", morskale_main,
     [](report_station& s) { std::remove((s.home() + "/MORSKALE.INI").c_str()); },
     "\r\nFile not found in module MORSKALE at address 2B02:000A\r\n",
     err("morskale: MORSKALE.INI: No such file or directory\n")},
    {"reliability.md: an empty MORSKALE.INI", talviren_main,
     [](report_station& s) { write_file(s.home() + "/MORSKALE.INI", ""); },
     "\r\nInput past end of file in line 10 of module TALVIREN at address 1A01:000A\r\n",
     err("talviren: MORSKALE.INI: ends before its first line, the message directory (found no "
         "line)\n")},
    {"reliability.md: MORSKALE.INI without its second line", morskale_main,
     [](report_station& s) { write_file(s.home() + "/MORSKALE.INI", "MSGDIR=" + s.msgs()); },
     "\r\nInput past end of file in module MORSKALE at address 2B02:000A\r\n",
     err("morskale: MORSKALE.INI: ends before its second line, the home directory (found one "
         "line)\n")},
    {"reliability.md: MORSKALE.INI a directory", talviren_main,
     [](report_station& s) {
       std::remove((s.home() + "/MORSKALE.INI").c_str());
       make_dir(s.home() + "/MORSKALE.INI");
     },
     "\r\nPath/File access error in line 10 of module TALVIREN at address 1A01:000A\r\n",
     err("talviren: MORSKALE.INI: Is a directory\n")},
    {"reliability.md, README: MORSKALE.INI naming a message directory that does not exist",
     morskale_main,
     [](report_station& s) {
       write_file(s.home() + "/MORSKALE.INI", "MSGDIR=" + s.home() + "/nowhere\r\nHOMEDIR=.\r\n");
     },
     "\r\nPath not found in module MORSKALE at address 2B02:0014\r\n",
     [](const report_station& s) {
       return "morskale: " + s.home() + "/nowhere: no such directory (MSGDIR in MORSKALE.INI)\n";
     }},
    {"talviren.1, README, reliability.md: a directory in the numbering", talviren_main,
     [](report_station& s) { make_dir(s.msg("BB2.MSG")); },
     "\r\nPath/File access error in line 70 of module TALVIREN at address 1A01:0046\r\n",
     err("talviren: BB2.MSG: Is a directory\n")},
    {"reliability.md: a message that is a symbolic link leading nowhere but to itself",
     talviren_main,
     [](report_station& s) { ASSERT_EQ(symlink("BB2.MSG", s.msg("BB2.MSG").c_str()), 0); },
     "\r\nPath/File access error in line 70 of module TALVIREN at address 1A01:0046\r\n",
     err("talviren: BB2.MSG: Too many levels of symbolic links\n")},
    {"reliability.md, README: a message talviren may not read", talviren_main,
     [](report_station& s) {
       write_file(s.msg("BB2.MSG"), "R:240101/1200Z @:QX0DEF.CA.USA.NA\r\n");
     },
     "\r\nPermission denied in line 70 of module TALVIREN at address 1A01:0046\r\n",
     err("talviren: BB2.MSG: Permission denied\n"), op_open, "BB2.MSG", 1, EACCES},
    {"README, talviren.1: a message that cannot be read", talviren_main, nothing,
     "\r\nDisk-media error in line 71 of module TALVIREN at address 1A01:0047\r\n",
     err("talviren: BB1.MSG: Input/output error\n"), op_read, "BB1.MSG", 1, EIO},
    {"README, talviren.1, reliability.md: a full disk while appending to LOOKUP.IN", talviren_main,
     nothing, "\r\nDisk full in line 90 of module TALVIREN at address 1A01:005A\r\n",
     err("talviren: LOOKUP.IN: No space left on device\n"), op_write, "LOOKUP.IN", 1, ENOSPC},
    {"reliability.md: MSGNO.FIL holding a number too large to count on from", talviren_main,
     [](report_station& s) { write_file(s.msg("MSGNO.FIL"), "9E99\r\n"); },
     "\r\nOverflow in line 50 of module TALVIREN at address 1A01:0032\r\n",
     err("talviren: MSGNO.FIL: the number \"9E99\" is too large\n")},
};

TEST(DocumentedFailures, ReportOnStandardOutputAndWhatTheyWereOnOnStandardError) {
  for (const auto& c : kDocumentedCases) {
    fault_plan plan;
    if (c.on_file) {
      plan = at_call_on(c.program, c.prepare, c.op, c.on_file, c.nth, c.error);
      if (plan.nth == 0) {
        ADD_FAILURE() << c.where << ": no call of " << operation_name(c.op) << " on " << c.on_file;
        continue;
      }
    }
    report_station s;
    c.prepare(s);
    install_fault_seam(plan);
    if (c.cut_short) {
      g_seam_write = fs.write;
      g_cut_done = false;
      fs.write = write_cut_short;
    }
    process_result r = run_in_process(c.program, s.home());
    remove_fault_seam();
    EXPECT_EQ(r.status, 1) << c.where;
    EXPECT_EQ(visible(r.out), visible(c.report)) << c.where;
    EXPECT_EQ(visible(r.err), visible(c.err(s))) << c.where;
  }
}

// `morskale --dry-run` meets every documented failure that a run meets before the rotation on
// the station's own files: the same report and the same standard error, then it says that a run
// would fail there, and the station keeps every byte and time. (The run's writes to HLOOKUP.NEW
// go to the dry run's scratch copy, so a fault of the disk there is not the station's.)
TEST(DocumentedFailures, ADryRunMeetsThoseBeforeTheRotationToo) {
  const std::string rotation_address = "2B02:003C";
  const std::vector<std::string> dry = {"--dry-run"};
  int met = 0;
  for (const auto& c : kDocumentedCases) {
    if (c.program != morskale_main || c.cut_short ||
        std::string(c.report).find(rotation_address) != std::string::npos ||
        (c.on_file && std::string(c.on_file) == "HLOOKUP.NEW"))
      continue;
    ++met;
    fault_plan plan;
    if (c.on_file) {
      plan = at_call_on(c.program, c.prepare, c.op, c.on_file, c.nth, c.error, dry);
      if (plan.nth == 0) {
        ADD_FAILURE() << c.where << ": the dry run makes no call of " << operation_name(c.op)
                      << " on " << c.on_file;
        continue;
      }
    }
    report_station s;
    c.prepare(s);
    age(s);
    const station_snapshot before = snapshot_of(s);
    install_fault_seam(plan);
    process_result r = run_in_process(morskale_main, s.home(), dry);
    remove_fault_seam();
    EXPECT_EQ(r.status, 1) << c.where;
    EXPECT_EQ(visible(r.out), visible(std::string(c.report) +
                                      "dry run: a run would fail here; nothing was changed\n"))
        << c.where;
    EXPECT_EQ(visible(r.err), visible(c.err(s))) << c.where;
    EXPECT_EQ(changes_between(before, snapshot_of(s)), std::vector<std::string>{}) << c.where;
  }
  EXPECT_GE(met, 8);  // the table still holds the failures this test is about
}

TEST(FailedRun, WritesOutWhatItsOpenChannelsHold) {
  // morskale writes B0 and C1 while it reads the line of C1, then meets a line holding an LF:
  // the log, which would tell of a change never made, goes back to what the run found, and the
  // unfinished HLOOKUP.NEW the run made goes.
  report_station u;
  write_file(u.msg("HLOOKUP.BB"), crlf({kRecordA, kRecordC}) + "junk\nmore\r\n");
  process_result r = run_in_process(morskale_main, u.home());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("Bad file mode"), std::string::npos) << visible(r.out);
  EXPECT_FALSE(file_exists(u.msg("HLOOKUP.NEW")));
  EXPECT_FALSE(file_exists(u.msg("NEWADR.IN")));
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
