// A failed run of morskale leaves "NEWADR.IN" as it found it, byte for byte (absent when it was
// absent), unless the new lookup file has already taken the old one's place; and a missing
// "HLOOKUP.BB" is reported with what to do about it. Stations of a few files, each run by the
// built program or, for a fault at a chosen call, in process through the fault seam: status,
// standard output and standard error whole, and every file of the station before and after.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

#include "fault_seam.h"
#include "morskale.h"
#include "station_dir.h"

namespace {

std::string rec(const std::string& call6, const std::string& address) {
  return call6 + std::string(6, ' ') + address;
}

const std::string A0 = rec(" Q0AAA", ".#SOCAL.CA.USA.NA");
const std::string B0 = rec(" Q0BBB", ".AZ.USA.NA");
const std::string C1 = rec(" Q1CCC", ".NY.USA.NA");
const std::string C1_MOVED = rec(" Q1CCC", ".NJ.USA.NA");
const std::string E9 = rec(" Q9EEE", ".WA.USA.NA");

// A log of an earlier run whose last bytes hold a Ctrl-Z and bytes after it, which the run's
// append writes over: only a put-back of those bytes leaves it as it was.
const std::string kOldLog = crlf({E9}) + "\x1a" + "left after the Ctrl-Z";

// A station whose run adds one record and changes another: "HLOOKUP.BB", "LOOKUP.IN",
// "NEWADR.IN" and "MSGNO.FIL", no "HLOOKUP.OLD".
struct log_station : station {
  log_station() {
    write_file(msg("HLOOKUP.BB"), crlf({A0, C1}));
    write_file(msg("LOOKUP.IN"), crlf({B0, C1_MOVED}));
    write_file(msg("NEWADR.IN"), kOldLog);
    write_file(msg("MSGNO.FIL"), " 7 \r\n");
  }
};

// The station's files and their bytes, by path below the station ("msgs/HLOOKUP.BB").
std::map<std::string, std::string> files_of(const station& s) {
  std::map<std::string, std::string> files;
  for (const auto& [path, bytes_and_time] : snapshot_of(s))
    files[path.size() > s.home().size() ? path.substr(s.home().size() + 1) : "."] =
        bytes_and_time.first;
  return files;
}

// What differs between two sets of files, one path each.
std::vector<std::string> differing(const std::map<std::string, std::string>& before,
                                   const std::map<std::string, std::string>& after) {
  std::vector<std::string> paths;
  for (const auto& [path, bytes] : after)
    if (!before.count(path) || before.at(path) != bytes) paths.push_back(path);
  for (const auto& [path, bytes] : before)
    if (!after.count(path)) paths.push_back(path);
  return paths;
}

// The `nth` call of `op` on `file` in a fault-free run of a station that `prepare` made, as a
// fault of `error` there.
fault_plan fault_at(void (*prepare)(station&), fs_operation op, const std::string& file, long nth,
                    int error) {
  log_station s;
  prepare(s);
  install_fault_seam();
  run_in_process(morskale_main, s.home());
  fault_plan plan;
  long of_op = 0, of_file = 0;
  for (const fs_call& call : call_log())
    if (call.op == op && ++of_op && call.name == file && ++of_file == nth) {
      plan = {op, of_op, error};
      break;
    }
  remove_fault_seam();
  return plan;
}

const char kDelComplaint[] = "File not found\r\n";  // "DEL HLOOKUP.OLD" without one

struct failed_case {
  const char* what;
  void (*prepare)(station&);
  // A fault at the nth call of `op` on `file`, the run in process; none (`file` null): the built
  // program.
  fs_operation op;
  const char* file;
  long nth;
  int error;
  const char* out;
  std::string err;                   // "<msgs>" stands for the message directory
  std::vector<std::string> changed;  // the station's paths the run changes (the log never)
  bool replaced;                     // HLOOKUP.BB is the new lookup file afterwards
};

void as_it_is(station&) {}

const failed_case kFailedCases[] = {
    {"no HLOOKUP.BB and no NEWADR.IN",
     [](station& s) {
       std::remove(s.msg("HLOOKUP.BB").c_str());
       std::remove(s.msg("NEWADR.IN").c_str());
     },
     op_open,
     nullptr,
     0,
     0,
     "\r\nFile not found in module MORSKALE at address 2B02:0032\r\n",
     "morskale: HLOOKUP.BB: No such file or directory (a new station starts with an empty "
     "HLOOKUP.BB)\n",
     {},
     false},
    {"no HLOOKUP.BB, but an HLOOKUP.OLD",
     [](station& s) { std::rename(s.msg("HLOOKUP.BB").c_str(), s.msg("HLOOKUP.OLD").c_str()); },
     op_open,
     nullptr,
     0,
     0,
     "\r\nFile not found in module MORSKALE at address 2B02:0032\r\n",
     "morskale: HLOOKUP.BB: No such file or directory (HLOOKUP.OLD is the last lookup file: cp "
     "HLOOKUP.OLD HLOOKUP.BB to go on from it, or delete HLOOKUP.OLD to start anew)\n",
     {},
     false},
    {"an HLOOKUP.OLD that cannot be deleted, found before anything is written",
     [](station& s) {
       make_dir(s.msg("HLOOKUP.OLD"));
       write_file(s.msg("HLOOKUP.OLD/keep"), "x");
     },
     op_open,
     nullptr,
     0,
     0,
     "\r\nPath/File access error in module MORSKALE at address 2B02:0019\r\n",
     "morskale: HLOOKUP.OLD: Is a directory\n",
     {},
     false},
    {"an HLOOKUP.BB another program holds as the new lookup file takes its place",
     as_it_is,
     op_rename,
     "HLOOKUP.NEW HLOOKUP.BB",
     1,
     EBUSY,
     "\r\nPermission denied in module MORSKALE at address 2B02:003C\r\n",
     std::string(kDelComplaint) +
         "morskale: HLOOKUP.BB: in use by another program, so the run may not replace or delete "
         "it\n",
     {"msgs/HLOOKUP.OLD"},
     false},
    {"a full disk as the log is written out",
     as_it_is,
     op_write,
     "NEWADR.IN",
     1,
     ENOSPC,
     "\r\nDisk full in module MORSKALE at address 2B02:003C\r\n",
     "morskale: NEWADR.IN: No space left on device\n",
     {},
     false},
    {"a full disk at the rotation's backup",
     as_it_is,
     op_link,
     "HLOOKUP.BB HLOOKUP.TMP",
     1,
     ENOSPC,
     "\r\nDisk full in module MORSKALE at address 2B02:003C\r\n",
     std::string(kDelComplaint) + "morskale: HLOOKUP.TMP: No space left on device\n",
     {},
     false},
    {"a full disk as the new lookup file takes its place",
     as_it_is,
     op_rename,
     "HLOOKUP.NEW HLOOKUP.BB",
     1,
     ENOSPC,
     "\r\nPath/File access error in module MORSKALE at address 2B02:003C\r\n",
     std::string(kDelComplaint) + "morskale: HLOOKUP.NEW -> HLOOKUP.BB: No space left on device\n",
     {"msgs/HLOOKUP.OLD"},
     false},
    // The backup is in place but the lookup file is not replaced: the log, whose Ctrl-Z the run
    // wrote over, is written afresh as it was and put in its place.
    {"the directory's sync after the backup fails",
     as_it_is,
     op_sync,
     ".",
     1,
     EIO,
     "\r\nDisk-media error in module MORSKALE at address 2B02:003C\r\n",
     std::string(kDelComplaint) + "morskale: <msgs>: Input/output error\n",
     {"msgs/HLOOKUP.OLD"},
     false},
    // After the commit point the lookup file holds the run's records, so the log keeps them; the
    // harvest stays, and the next run finds its records equal and logs nothing more.
    {"the directory's sync after the rotation fails",
     as_it_is,
     op_sync,
     ".",
     2,
     EIO,
     "\r\nDisk-media error in module MORSKALE at address 2B02:003C\r\n",
     std::string(kDelComplaint) + "morskale: <msgs>: Input/output error\n",
     {"msgs/HLOOKUP.BB", "msgs/HLOOKUP.OLD", "msgs/NEWADR.IN"},
     true},
};

TEST(FailedRun, LeavesTheLogAsItFoundIt) {
  // What a fault-free run makes of the station's log and lookup file.
  log_station clean;
  ASSERT_EQ(run_process(MORSKALE_PATH, {}, clean.home()).status, 0);
  const auto merged = files_of(clean);
  ASSERT_NE(merged.at("msgs/NEWADR.IN"), kOldLog);

  for (const failed_case& c : kFailedCases) {
    log_station s;
    c.prepare(s);
    const auto before = files_of(s);
    process_result r;
    if (c.file) {
      const fault_plan plan = fault_at(c.prepare, c.op, c.file, c.nth, c.error);
      ASSERT_NE(plan.nth, 0) << c.what;
      install_fault_seam(plan);
      r = run_in_process(morskale_main, s.home());
      EXPECT_TRUE(fault_met()) << c.what;
      remove_fault_seam();
    } else {
      r = run_process(MORSKALE_PATH, {}, s.home());
    }
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(visible(r.out), visible(c.out)) << c.what;
    std::string err = c.err;
    if (size_t at = err.find("<msgs>"); at != std::string::npos) err.replace(at, 6, s.msgs());
    EXPECT_EQ(visible(r.err), visible(err)) << c.what;
    const auto after = files_of(s);
    EXPECT_EQ(differing(before, after), c.changed) << c.what;
    const std::string log_after = after.count("msgs/NEWADR.IN") ? after.at("msgs/NEWADR.IN") : "";
    if (c.replaced) {
      EXPECT_EQ(after.at("msgs/HLOOKUP.BB"), merged.at("msgs/HLOOKUP.BB")) << c.what;
      EXPECT_EQ(visible(log_after), visible(merged.at("msgs/NEWADR.IN"))) << c.what;
      EXPECT_EQ(run_process(MORSKALE_PATH, {}, s.home()).status, 0) << c.what;
      EXPECT_EQ(files_of(s).at("msgs/NEWADR.IN"), log_after) << c.what << ": logged again";
    }
  }
}

// A fault once at any one call of a run, as a full disk or a failing one: whenever the run fails,
// the log is as it was, or, where the new lookup file took its place before the failure, as a
// fault-free run leaves it.
TEST(FailedRun, AFaultAtAnyCallLeavesTheLogAsItWasOrAsTheLookupFileIs) {
  log_station clean;
  install_fault_seam();
  ASSERT_EQ(run_in_process(morskale_main, clean.home()).status, 0);
  long calls[op_count_of_operations];
  for (int op = 0; op < op_count_of_operations; ++op) calls[op] = call_count(fs_operation(op));
  remove_fault_seam();
  const auto merged = files_of(clean);
  const std::string original_lookup = crlf({A0, C1});

  long failed = 0;
  for (int op = 0; op < op_count_of_operations; ++op)
    for (long nth = 1; nth <= calls[op]; ++nth)
      for (int error : {ENOSPC, EIO}) {
        log_station s;
        install_fault_seam({fs_operation(op), nth, error});
        const process_result r = run_in_process(morskale_main, s.home());
        remove_fault_seam();
        if (r.status == 0) continue;
        ++failed;
        const auto after = files_of(s);
        const std::string where = std::string(operation_name(fs_operation(op))) + " call " +
                                  std::to_string(nth) + " " + std::strerror(error);
        const std::string log = after.count("msgs/NEWADR.IN") ? after.at("msgs/NEWADR.IN") : "";
        if (after.at("msgs/HLOOKUP.BB") == merged.at("msgs/HLOOKUP.BB")) {
          EXPECT_EQ(visible(log), visible(merged.at("msgs/NEWADR.IN"))) << where;
        } else {
          EXPECT_EQ(after.at("msgs/HLOOKUP.BB"), original_lookup) << where;
          EXPECT_EQ(visible(log), visible(kOldLog)) << where;
        }
      }
  EXPECT_GT(failed, 0);
}

}  // namespace
