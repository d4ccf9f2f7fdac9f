// `talviren --dry-run` as built, against a real run on the same station.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "station_dir.h"

namespace {

// Builds small stations of message files and holds the output of a `--dry-run` against what a real
// run on the same station then writes. The message text comes from route lines joined by `crlf`;
// the dry run's printed report is parsed back into the lines and the counter it foretells, and
// these are compared with LOOKUP.IN and MSGNO.FIL. The dry run has to come first, because the real
// run changes both files. Snapshots taken around a dry run show that it leaves the station as it
// was.
std::string route(const std::string& call) {
  return "R:240101/1200Z 1@:" + call + ".CA.USA.NA";
}

// The lines a dry run lists as appended ("BB12.MSG: + R:..."), without the message's name.
std::vector<std::string> listed_lines(const std::string& out) {
  // Skipped messages print ": - " and the closing summary does not start with "BB", so both drop
  // out. For "BB1.MSG: + R:..." the mark is found at 7 and the text is taken from 11.
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < out.size()) {
    const size_t end = out.find('\n', at);
    const std::string line = out.substr(at, end - at);
    const size_t plus = line.find(": + ");
    if (line.rfind("BB", 0) == 0 && plus != std::string::npos)
      lines.push_back(line.substr(plus + 4));
    // A last line without an LF ends the loop here; the `substr` above has already clamped its
    // length to the end of the text.
    at = end == std::string::npos ? out.size() : end + 1;
  }
  return lines;
}

// The number the dry run says MSGNO.FIL would hold.
std::string would_hold(const std::string& out) {
  const size_t at = out.find("MSGNO.FIL would hold ");
  // The placeholder makes a missing summary fail the comparison with MSGNO.FIL instead of passing
  // as an empty number.
  if (at == std::string::npos) return "<none>";
  // 21 is the length of the searched text, so "would hold 8, LOOKUP.IN" gives "8", cut at the
  // comma.
  const size_t from = at + 21;
  return out.substr(from, out.find(',', from) - from);
}

// The messages of a small station: one of each thing a dry run tells of.
void write_messages(const station& s) {
  // QX0AAA comes back in BB3.MSG, which therefore has nothing new to give. BB4.MSG is written
  // without `crlf` to get bare LF ends, and number 6 is left out so that the scan meets a gap.
  write_file(s.msg("BB1.MSG"), crlf({route("QX0AAA"), route("QX0BBB"), "From: X", "", "text"}));
  write_file(s.msg("BB2.MSG"), crlf({"From: Y\x1b[2J", route("QX0CCC")}));
  write_file(s.msg("BB3.MSG"), crlf({route("QX0AAA"), "Body"}));
  write_file(s.msg("BB4.MSG"), route("QX0DDD") + "\n" + route("QX0EEE") + "\n");
  write_file(s.msg("BB5.MSG"), "");
  write_file(s.msg("BB7.MSG"), crlf({route("QX0FFF"), "From: Z"}));
}

TEST(HarvestDryRun, ListsWhatTheRunAppendsAndChangesNothing) {
  station s;
  write_file(s.msg("MSGNO.FIL"), " 1 \r\n");
  write_messages(s);
  // Has to come before BB8.MSG is written: BB5.MSG and BB8.MSG are both empty, but the report
  // below calls just the fresh one still being written.
  age(s);
  // A message still being written: empty, just now.
  write_file(s.msg("BB8.MSG"), "");
  write_file(s.msg("BB9.MSG"), crlf({route("QX0GGG"), "From: W"}));
  const station_snapshot before = snapshot_of(s);
  const process_result dry = run_process(TALVIREN_PATH, {"--dry-run"}, s.home());
  EXPECT_EQ(dry.status, 0) << dry.out << dry.err;
  EXPECT_EQ(changes_between(before, snapshot_of(s)), std::vector<std::string>{});
  // Stops at "(changed " because the rest of that line depends on the time of the run; the text
  // from BB9.MSG on is searched for separately.
  const std::string want_start =
      "BB1.MSG: + " + route("QX0AAA") + "\n" +                               //
      "BB1.MSG: + " + route("QX0BBB") + "\n" +                               //
      "BB2.MSG: - no route line first (its first line: From: Y<1B>[2J)\n" +  //
      "BB3.MSG: - every station already taken in this run\n" +               //
      "BB4.MSG: - LF-only line ends (its route line holds an LF)\n" +        //
      "BB5.MSG: - empty\n" +                                                 //
      "BB7.MSG: + " + route("QX0FFF") + "\n" +                               //
      "BB8.MSG: - empty\n" +                                                 //
      "BB8.MSG: still being written (changed ";
  EXPECT_EQ(dry.out.substr(0, want_start.size()), want_start) << dry.out;
  // The counter stays at 8, the message still being written, although BB9.MSG was read. The 4
  // lines are QX0AAA and QX0BBB from BB1.MSG, QX0FFF and QX0GGG.
  EXPECT_NE(dry.out.find("BB9.MSG: + " + route("QX0GGG") +
                         "\n"
                         "dry run: the scan stops at BB10.MSG after 250 missing numbers (the last "
                         "message read: BB9.MSG); MSGNO.FIL would hold 8, LOOKUP.IN gets 4 lines; "
                         "nothing was changed\n"),
            std::string::npos)
      << dry.out;
  const process_result run = run_process(TALVIREN_PATH, {}, s.home());
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(lines_of(read_file(s.msg("LOOKUP.IN")).value_or("")), listed_lines(dry.out));
  EXPECT_EQ(read_file(s.msg("MSGNO.FIL")), " " + would_hold(dry.out) + " \r\n");
}

// Day after day: before each run, a dry run lists exactly what the run then appends, and the
// number it writes back.
TEST(HarvestDryRun, AgreesWithTheRunOverManyRuns) {
  station s;
  int next = 1;
  std::string harvest;
  for (int day = 0; day < 8; ++day) {
    for (int i = 0; i < day % 3 + 1; ++i, ++next) {
      // Calls recur across days: message 2 on day 1 gives 1000 + 2 + 1 and message 6 on day 2
      // gives 1000 + 1 + 2, both QX1003. The QY call in each message stays unique.
      const std::string call = "QX" + std::to_string(1000 + next % 5 + day);
      write_file(s.msg("BB" + std::to_string(next) + ".MSG"),
                 crlf({route(call), route("QY" + std::to_string(next)), "From: X"}));
    }
    // Messages 8 and 9 are written on day 4, so day 5 starts at 40. The 30 missing numbers stay
    // well below the 250 that end a scan.
    if (day == 4) next += 30;  // a gap
    age(s);
    const process_result dry = run_process(TALVIREN_PATH, {"--dry-run"}, s.home());
    ASSERT_EQ(dry.status, 0) << dry.out << dry.err;
    const process_result run = run_process(TALVIREN_PATH, {}, s.home());
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const std::string now = read_file(s.msg("LOOKUP.IN")).value_or("");
    // Earlier harvest must survive as a prefix; this also keeps the `substr` below within range,
    // so that it yields just the lines of this day's run.
    ASSERT_TRUE(now.starts_with(harvest));
    EXPECT_EQ(lines_of(now.substr(harvest.size())), listed_lines(dry.out)) << "day " << day;
    EXPECT_EQ(read_file(s.msg("MSGNO.FIL")), " " + would_hold(dry.out) + " \r\n") << "day " << day;
    EXPECT_EQ(dry.err, run.err) << "day " << day;
    harvest = now;
  }
}

// Where a run would fail, the dry run fails as it would; when its own output cannot be written,
// status 2.
TEST(HarvestDryRun, FailsWhereARunWouldAndOnItsOwnOutput) {
  station s;
  write_file(s.msg("MSGNO.FIL"), " 1 \r\n");
  write_file(s.msg("BB1.MSG"), crlf({route("QX0AAA")}));
  // A directory under a message's name makes the read fail after BB1.MSG has already been handled,
  // so the snapshot also shows that BB1.MSG's line was not appended.
  make_dir(s.msg("BB2.MSG"));
  const station_snapshot before = snapshot_of(s);
  const process_result failed = run_process(TALVIREN_PATH, {"--dry-run"}, s.home());
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.out.find("Path/File access error in line 70 of module TALVIREN"),
            std::string::npos)
      << failed.out;
  EXPECT_NE(failed.out.find("dry run: a run would fail here; nothing was changed\n"),
            std::string::npos)
      << failed.out;
  EXPECT_EQ(failed.err, "talviren: BB2.MSG: Is a directory\n");
  EXPECT_EQ(changes_between(before, snapshot_of(s)), std::vector<std::string>{});

  station fine;
  write_file(fine.msg("BB1.MSG"), crlf({route("QX0AAA")}));
  // Writes to /dev/full fail with "No space left on device", which gives status 2, apart from the
  // 1 of a run that would fail.
  const process_result full =
      run_process_writing_to("/dev/full", TALVIREN_PATH, {"--dry-run"}, fine.home());
  EXPECT_EQ(full.status, 2);
  EXPECT_EQ(full.err, "talviren: standard output: No space left on device\n");
  EXPECT_FALSE(file_exists(fine.msg("LOOKUP.IN")));
  EXPECT_FALSE(file_exists(fine.msg("MSGNO.FIL")));
}

}  // namespace
