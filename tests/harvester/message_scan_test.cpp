// Whole runs of the harvester, in-process, on small stations built in a temporary directory.
#include "message_scan.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "fault_seam.h"
#include "station_dir.h"
#include "talviren.h"

namespace {

std::string route(const std::string& call, const std::string& date = "240101") {
  return "R:" + date + "/1200Z 1@:" + call + ".CA.USA.NA";
}

// A distinct station for every n below 10000: the key is the seven characters ":QXnnnn".
std::string call_of(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "QX%04d", n);
  return buf;
}

struct harvest_station : station {
  void message(float n, const std::vector<std::string>& lines) {
    write_file(msg(message_file_name(n)), crlf(lines));
  }
  // Messages first..last, each with one route line of its own station and a body.
  void messages(int first, int last) {
    for (int n = first; n <= last; ++n)
      message(static_cast<float>(n), {route(call_of(n)), "From: X", "", "text"});
  }
  void stored(const std::string& bytes) { write_file(msg("MSGNO.FIL"), bytes); }
  process_result run() { return run_in_process(talviren_main, home()); }
  std::string lookup_in() const { return read_file(msg("LOOKUP.IN")).value_or("<missing>"); }
  std::string msgno() const { return read_file(msg("MSGNO.FIL")).value_or("<missing>"); }
};

std::string routes(int first, int last) {
  std::vector<std::string> lines;
  for (int n = first; n <= last; ++n) lines.push_back(route(call_of(n)));
  return crlf(lines);
}

TEST(MessageScan, FirstRunProbesAndFindsMessagesOneToTen) {
  harvest_station s;
  s.messages(1, 10);
  process_result r = s.run();
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(visible(s.msgno()), visible(" 10 \r\n"));
  EXPECT_EQ(visible(s.lookup_in()), visible(routes(1, 10)));
}

TEST(MessageScan, MessagesBetweenProbeNumbersAreFoundByTheFullScan) {
  harvest_station s;
  s.messages(30, 40);  // 26 and 51 are probe numbers; nothing is found on them
  process_result r = s.run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(visible(s.msgno()), visible(" 40 \r\n"));
  EXPECT_EQ(visible(s.lookup_in()), visible(routes(30, 40)));
}

TEST(MessageScan, StoredNumberToleratesTwoHundredFiftyMisses) {
  struct tolerance_case {
    int after_gap;  // a message this far past 520
    std::string want_msgno;
  };
  // 521..770 are 250 misses, still tolerated; 521..771 are 251, which end the scan.
  const tolerance_case cases[] = {{251, " 771 \r\n"}, {252, " 520 \r\n"}};
  for (const auto& c : cases) {
    harvest_station s;
    s.stored(" 500 \r\n");
    s.messages(500, 520);
    s.messages(520 + c.after_gap, 520 + c.after_gap);
    EXPECT_EQ(s.run().status, 0);
    EXPECT_EQ(visible(s.msgno()), visible(c.want_msgno)) << c.after_gap;
  }
}

TEST(MessageScan, StoredNumberCases) {
  struct stored_case {
    std::string stored;
    std::vector<float> messages;
    std::string want_msgno;
    int want_lines;
  };
  const stored_case cases[] = {
      {" 500 \r\n", {}, " 0 \r\n", 0},            // its message is gone: 0, probe next time
      {" 70000 \r\n", {70000, 1}, " 0 \r\n", 0},  // above 65536: nothing is tried
      {"-5 \r\n", {-5, -3}, "-3 \r\n", 2},        // negative: names with a minus sign
      {"", {1, 2}, " 2 \r\n", 2},                 // empty file: the probe
      {"\r\n", {1}, " 1 \r\n", 1},                // empty first line reads as 0
      {" 0 \r\n", {1}, " 1 \r\n", 1},
      {" 65536 \r\n", {65536}, " 65536 \r\n", 1},  // the last number there is
  };
  for (const auto& c : cases) {
    harvest_station s;
    s.stored(c.stored);
    for (float n : c.messages) s.message(n, {route(call_of(static_cast<int>(n) + 100))});
    EXPECT_EQ(s.run().status, 0) << visible(c.stored);
    EXPECT_EQ(visible(s.msgno()), visible(c.want_msgno)) << visible(c.stored);
    std::string harvest = s.lookup_in();
    EXPECT_EQ(std::count(harvest.begin(), harvest.end(), '\n'), c.want_lines) << visible(c.stored);
  }
}

TEST(MessageScan, HugeStoredNumberEndsTheScan) {
  // Single precision cannot count on from -1E+10: without an end the scan would try the same
  // message for ever.
  harvest_station s;
  s.stored("-1E+10 \r\n");
  s.message(-1e10f, {route("QX0ABC")});
  EXPECT_EQ(s.run().status, 0);
  EXPECT_EQ(visible(s.msgno()), visible("-1E+10 \r\n"));
  EXPECT_EQ(visible(s.lookup_in()), visible(crlf({route("QX0ABC")})));
}

TEST(MessageScan, CreatesTheCounterFileAndAnEmptyHarvest) {
  harvest_station s;
  EXPECT_EQ(s.run().status, 0);
  EXPECT_EQ(visible(s.msgno()), visible(" 0 \r\n"));
  EXPECT_EQ(s.lookup_in(), "");
}

TEST(MessageScan, LastMessageNumberIsTheLastMessageReadNotTheLastRouteLine) {
  harvest_station s;
  s.stored(" 1 \r\n");
  s.message(1, {route("QX0AAA")});
  s.message(2, {"From: nobody", route("QX0BBB")});  // not a route line first: ends its head
  s.message(3, {});                                 // empty: neither a miss nor a read
  EXPECT_EQ(s.run().status, 0);
  EXPECT_EQ(visible(s.msgno()), visible(" 2 \r\n"));
  EXPECT_EQ(visible(s.lookup_in()), visible(crlf({route("QX0AAA")})));
}

TEST(MessageScan, CapturesFirstLineOfEachStationPerRun) {
  harvest_station s;
  s.stored(" 1 \r\n");
  const std::string a = "R:240101/1200Z @:QX0ABC.CA.USA.NA first";
  const std::string a_again = "R:240102/1200Z @:QX0ABC.CA.USA.NA again";
  const std::string a_lower = "R:240101/1200Z @:qx0abc.CA.USA.NA";
  const std::string no_at = "R:240101/1200Z from nowhere";
  const std::string no_at_same_head = "R:240101 other text";  // same first seven characters
  const std::string empty_key = "R:240101/1200Z @";
  const std::string empty_key_again = "R:240103/1200Z @";
  s.message(1, {a, a_again, a_lower, no_at});
  s.message(2, {no_at_same_head, empty_key, a, empty_key_again, "body"});
  EXPECT_EQ(s.run().status, 0);
  std::string first_run = crlf({a, a_lower, no_at, empty_key});
  EXPECT_EQ(visible(s.lookup_in()), visible(first_run));
  // The next run starts at the stored message 2 and knows no station yet.
  EXPECT_EQ(s.run().status, 0);
  EXPECT_EQ(visible(s.lookup_in()), visible(first_run + crlf({no_at_same_head, empty_key, a})));
}

TEST(MessageScan, FindsMessageFilesInAnyLetterCase) {
  harvest_station s;
  write_file(s.msg("bb1.msg"), crlf({route("QX0AAA")}));
  write_file(s.msg("Bb2.Msg"), crlf({route("QX0BBB")}));
  EXPECT_EQ(s.run().status, 0);
  EXPECT_EQ(visible(s.lookup_in()), visible(crlf({route("QX0AAA"), route("QX0BBB")})));
  EXPECT_EQ(visible(s.msgno()), visible(" 2 \r\n"));
}

TEST(MessageScan, FullTableEndsTheRunAndTheNextRunRereadsThatMessage) {
  harvest_station s;
  std::vector<std::string> first, second;
  for (int i = 1; i <= 300; ++i) first.push_back(route(call_of(i)));
  for (int i = 301; i <= 550; ++i) second.push_back(route(call_of(i)));
  s.stored(" 1 \r\n");
  s.message(1, first);
  s.message(2, second);
  s.message(3, {route("QX9ZZZ")});
  EXPECT_EQ(s.run().status, 0);
  EXPECT_EQ(visible(s.msgno()), visible(" 2 \r\n"));
  EXPECT_EQ(s.lookup_in(), routes(1, 499));  // the 499th station ends it; no 500th
  EXPECT_EQ(s.run().status, 0);
  EXPECT_EQ(s.lookup_in(), routes(1, 499) + routes(301, 550) + crlf({route("QX9ZZZ")}));
  EXPECT_EQ(visible(s.msgno()), visible(" 3 \r\n"));
}

TEST(MessageScan, LfOnlyMessageIsNotHarvested) {
  harvest_station s;
  s.stored(" 1 \r\n");
  write_file(s.msg("BB1.MSG"), route("QX0AAA") + "\n" + route("QX0BBB") + "\n");
  s.message(2, {route("QX0CCC")});
  EXPECT_EQ(s.run().status, 0);
  EXPECT_EQ(visible(s.lookup_in()), visible(crlf({route("QX0CCC")})));
  EXPECT_EQ(visible(s.msgno()), visible(" 2 \r\n"));
}

TEST(MessageScan, OverlongLineIsAMiss) {
  harvest_station s;
  s.stored(" 1 \r\n");
  s.message(1, {route("QX0AAA"), route("QX0BBB") + std::string(40000, 'x')});
  s.message(2, {route("QX0CCC")});
  EXPECT_EQ(s.run().status, 0);
  EXPECT_EQ(visible(s.lookup_in()), visible(crlf({route("QX0AAA"), route("QX0CCC")})));
  EXPECT_EQ(visible(s.msgno()), visible(" 2 \r\n"));
}

TEST(MessageScan, DirectoryInTheNumberingEndsTheRunWithAReport) {
  harvest_station s;
  s.stored(" 1 \r\n");
  s.messages(1, 1);
  make_dir(s.msg("BB2.MSG"));
  s.messages(3, 3);
  process_result r = s.run();
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("\r\nPath/File access error in line "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" of module TALVIREN at address "), std::string::npos) << r.out;
  EXPECT_EQ(visible(s.msgno()), visible(" 1 \r\n"));  // not moved past what was not read
}

// The number of the first call of `op` on `name` in a fault-free run of the station.
long nth_call_on(harvest_station& s, fs_operation op, const std::string& name) {
  install_fault_seam();
  s.run();
  long n = 0, found = 0;
  for (const fs_call& c : call_log()) {
    if (c.op != op) continue;
    ++n;
    if (c.name == name) {
      found = n;
      break;
    }
  }
  remove_fault_seam();
  return found;
}

TEST(MessageScan, DiskFaultsEndTheRunAndKeepTheCounter) {
  struct fault_case {
    fs_operation op;
    std::string file;
    int error;
    std::string report;
  };
  const fault_case cases[] = {
      {op_read, "BB2.MSG", EIO, "Disk-media error"},
      {op_open, "BB2.MSG", EACCES, "Permission denied"},
      {op_write, "LOOKUP.IN", ENOSPC, "Disk full"},
      {op_sync, "LOOKUP.IN", EIO, "Disk-media error"},
  };
  for (const auto& c : cases) {
    harvest_station s;
    s.stored(" 1 \r\n");
    s.messages(1, 3);
    // Find the call on a copy of the station, so the real run starts from the same files.
    harvest_station probe_copy;
    probe_copy.stored(" 1 \r\n");
    probe_copy.messages(1, 3);
    long nth = nth_call_on(probe_copy, c.op, c.file);
    ASSERT_GT(nth, 0) << operation_name(c.op) << " " << c.file;
    install_fault_seam({c.op, nth, c.error, false});
    process_result r = s.run();
    remove_fault_seam();
    EXPECT_EQ(r.status, 1) << operation_name(c.op) << " " << c.file;
    EXPECT_NE(r.out.find(c.report), std::string::npos) << r.out;
    EXPECT_EQ(visible(s.msgno()), visible(" 1 \r\n")) << operation_name(c.op) << " " << c.file;
  }
}

TEST(MessageScan, HarvestReachesStableStorageBeforeTheCounterIsRewritten) {
  harvest_station s;
  s.messages(1, 3);
  install_fault_seam();
  EXPECT_EQ(s.run().status, 0);
  const std::vector<fs_call> log = call_log();
  remove_fault_seam();
  long sync_at = -1, counter_open_at = -1;
  for (size_t i = 0; i < log.size(); ++i) {
    if (log[i].op == op_sync && log[i].name == "LOOKUP.IN" && sync_at < 0)
      sync_at = static_cast<long>(i);
    if (log[i].op == op_open && log[i].name == "MSGNO.FIL")
      counter_open_at = static_cast<long>(i);  // the last
  }
  ASSERT_GE(sync_at, 0);
  EXPECT_LT(sync_at, counter_open_at);
}

}  // namespace
