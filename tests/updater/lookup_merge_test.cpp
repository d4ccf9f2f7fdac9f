// Whole runs of the updater, in-process, on small stations: the merge of the intake table into
// the lookup file, the rotation, and what is kept when something fails.
#include "lookup_merge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

#include "fault_seam.h"
#include "file_system.h"
#include "harvest_intake.h"
#include "morskale.h"
#include "station_dir.h"
#include "update_channels.h"
#include "work_dir.h"

namespace {

// A lookup record: call field (6 characters), six blanks, address. A harvest line in this form
// (blanks in columns 7 to 10) is taken as it stands, so these tests need no normalisation.
std::string rec(const std::string& call6, const std::string& address) {
  return call6 + std::string(6, ' ') + address;
}

struct update_station : station {
  void lookup(const std::vector<std::string>& lines) { write_file(msg("HLOOKUP.BB"), crlf(lines)); }
  void harvest(const std::vector<std::string>& lines) { write_file(msg("LOOKUP.IN"), crlf(lines)); }
  process_result run() { return run_in_process(morskale_main, home()); }
  std::string file(const std::string& name) const {
    return read_file(msg(name)).value_or("<missing>");
  }
};

struct merge_case {
  const char* what;
  std::vector<std::string> lookup, harvest, want_lookup, want_log;
};

const std::string A0 = rec(" Q0AAA", ".#SOCAL.CA.USA.NA");
const std::string A0_MOVED = rec(" Q0AAA", ".#NOCAL.CA.USA.NA");
const std::string B0 = rec(" Q0BBB", ".AZ.USA.NA");
const std::string QB0 = rec("QX0BBB", ".TX.USA.NA");  // same key as B0; "QX" orders after " Q"
const std::string RB0 = rec("QY0BBB", ".TX.USA.NA");  // same key as B0 too
const std::string C1 = rec(" Q1CCC", ".NY.USA.NA");
const std::string D2 = rec(" Q2DDD", ".OH.USA.NA");
const std::string E9 = rec(" Q9EEE", ".WA.USA.NA");

const merge_case kMergeCases[] = {
    {"empty table copies the lookup file", {A0, C1, E9}, {}, {A0, C1, E9}, {}},
    {"empty lookup file takes every record in order", {}, {E9, A0, C1}, {A0, C1, E9}, {A0, C1, E9}},
    {"a single record into an empty lookup file", {}, {C1}, {C1}, {C1}},
    {"a record equal to a line changes nothing", {A0, C1}, {C1}, {A0, C1}, {}},
    {"a moved station replaces its line", {A0, C1}, {A0_MOVED}, {A0_MOVED, C1}, {A0_MOVED}},
    {"a new record goes before the first line it precedes",
     {A0, E9},
     {D2, C1},
     {A0, C1, D2, E9},
     {C1, D2}},
    {"equal keys: a record whose first two characters order first goes before the line",
     {QB0, C1},
     {B0},
     {B0, QB0, C1},
     {B0}},
    {"equal keys: a record whose first two characters order after waits for the next line",
     {B0, C1},
     {QB0},
     {B0, QB0, C1},
     {QB0}},
    {"after an equal-key insert the next record meets the next line only",
     {RB0, E9},
     {B0, QB0},
     {B0, RB0, QB0, E9},
     {B0, QB0}},
    {"a repeated call is left out", {E9}, {C1, rec(" Q1CCC", ".NJ.USA.NA")}, {C1, E9}, {C1}},
    {"a repeated call is left out of the tail too",
     {A0},
     {C1, rec(" Q1CCC", ".NJ.USA.NA")},
     {A0, C1},
     {C1}},
    {"a call whose records interleave with another call of the same key goes in once",
     {E9},
     {C1, rec("QZ1CCC", ".NJ.USA.NA"), rec(" Q1CCC", ".OH.USA.NA")},
     {C1, rec("QZ1CCC", ".NJ.USA.NA"), E9},
     {C1, rec("QZ1CCC", ".NJ.USA.NA")}},
    {"a call matched by an equal line is not taken again after an interleaving call",
     {C1, E9},
     {C1, rec("QZ1CCC", ".NJ.USA.NA"), rec(" Q1CCC", ".OH.USA.NA")},
     {C1, rec("QZ1CCC", ".NJ.USA.NA"), E9},
     {rec("QZ1CCC", ".NJ.USA.NA")}},
    {"interleaved calls in the tail go in once",
     {A0},
     {C1, rec("QZ1CCC", ".NJ.USA.NA"), rec(" Q1CCC", ".OH.USA.NA")},
     {A0, C1, rec("QZ1CCC", ".NJ.USA.NA")},
     {C1, rec("QZ1CCC", ".NJ.USA.NA")}},
    {"after an equal-key insert, the record of the line's own call still takes its place",
     {rec("KA1ABC", ".NY.USA.NA"), E9},
     {rec(" W1ABC", ".CA.USA.NA"), rec("KA1ABC", ".TX.USA.NA")},
     {rec(" W1ABC", ".CA.USA.NA"), rec("KA1ABC", ".TX.USA.NA"), E9},
     {rec(" W1ABC", ".CA.USA.NA"), rec("KA1ABC", ".TX.USA.NA")}},
    {"a line that is only the call takes the record in its place, not beside it",
     {" Q1CCC", E9},
     {C1},
     {C1, E9},
     {C1}},
    {"a line whose address follows the call without blanks is the same call",
     {" Q1CCC.OH.USA.NA", E9},
     {C1},
     {C1, E9},
     {C1}},
    {"a line matched with other blanks is rewritten to six",
     {" Q1CCC .NY.USA.NA", E9},
     {C1},
     {C1, E9},
     {}},
    {"empty lines and lines without a stop are copied where they stand",
     {A0, "", "junk", E9},
     {C1},
     {A0, "", C1, "junk", E9},
     {C1}},
    {"a seven-character call field keeps all seven when rewritten",
     {" N0CALL  .TX.USA.NA"},
     {"R:930101/1200Z @:N0CALL.TX.USA"},
     {" N0CALL      .TX.USA.NA"},
     {}},
    {"a record without a stop is merged like any other",
     {E9},
     {" Q1CCC      NOWHERE"},
     {" Q1CCC      NOWHERE", E9},
     {" Q1CCC      NOWHERE"}},
};

TEST(Merge, Cases) {
  for (const auto& c : kMergeCases) {
    update_station s;
    s.lookup(c.lookup);
    s.harvest(c.harvest);
    process_result r = s.run();
    EXPECT_EQ(r.status, 0) << c.what << visible(r.out);
    EXPECT_EQ(visible(s.file("HLOOKUP.BB")), visible(crlf(c.want_lookup))) << c.what;
    EXPECT_EQ(visible(s.file("NEWADR.IN")), visible(crlf(c.want_log))) << c.what;
    EXPECT_EQ(visible(s.file("HLOOKUP.OLD")), visible(crlf(c.lookup))) << c.what;
    EXPECT_FALSE(file_exists(s.msg("HLOOKUP.NEW"))) << c.what;
    EXPECT_FALSE(file_exists(s.msg("LOOKUP.IN"))) << c.what;
  }
}

// The merge on its own: a table made by hand, the files of the current directory, no intake or
// rotation around it.
class MergeAlone : public work_dir {};

TEST_F(MergeAlone, WritesTheNewLookupFileAndTheLogAndLeavesThemOpen) {
  put("HLOOKUP.BB", crlf({A0, C1, E9}));
  put("NEWADR.IN", crlf({B0}));
  intake_table table;
  table.records = {A0_MOVED, D2};  // ordered already
  merge_counts counts;
  counts.listing = true;
  merge_lookup_file(table, run_files{}, counts);
  EXPECT_NE(channel_file_name(kNewLookupChannel), "");
  close_all();
  EXPECT_EQ(contents("HLOOKUP.NEW"), crlf({A0_MOVED, C1, D2, E9}));
  EXPECT_EQ(contents("NEWADR.IN"), crlf({B0, A0_MOVED, D2}));
  EXPECT_EQ(contents("HLOOKUP.BB"), crlf({A0, C1, E9}));
  EXPECT_EQ(counts.changed, 1);
  EXPECT_EQ(counts.added, 1);
  ASSERT_EQ(counts.logged.size(), 2u);
  EXPECT_TRUE(counts.logged[0].changed);
  EXPECT_EQ(counts.logged[0].slot, 1);
  EXPECT_EQ(counts.logged[0].replaced, A0);
  EXPECT_FALSE(counts.logged[1].changed);
  EXPECT_EQ(counts.logged[1].slot, 2);
}

// Every record is counted once, in the loop over the lines and in the tail alike, and the list
// of logged records follows the log line for line.
TEST_F(MergeAlone, CountsEachRecordOnceAndListsTheLogInItsOrder) {
  put("HLOOKUP.BB", crlf({A0, C1, D2}));
  intake_table table;
  // A0 equal, B0 new, B0 again a repeat, C1 moved, E9 and E9 again at the tail.
  const std::string C1_MOVED = rec(" Q1CCC", ".NJ.USA.NA");
  table.records = {A0, B0, rec(" Q0BBB", ".NV.USA.NA"), C1_MOVED, E9, rec(" Q9EEE", ".ID.USA.NA")};
  merge_counts counts;
  counts.listing = true;
  merge_lookup_file(table, run_files{}, counts);
  close_all();
  EXPECT_EQ(counts.added, 2);
  EXPECT_EQ(counts.changed, 1);
  EXPECT_EQ(counts.equal, 1);
  EXPECT_EQ(counts.repeats, 2);
  EXPECT_EQ(counts.added + counts.changed + counts.equal + counts.repeats, table.count());
  std::vector<std::string> listed;
  for (const auto& r : counts.logged)
    listed.push_back((r.changed ? "~" : "+") + table.record(r.slot) +
                     (r.changed ? "|" + r.replaced : ""));
  EXPECT_EQ(listed, (std::vector<std::string>{"+" + B0, "~" + C1_MOVED + "|" + C1, "+" + E9}));
  EXPECT_EQ(contents("NEWADR.IN"), crlf({B0, C1_MOVED, E9}));
}

// With names of its own the merge writes there and leaves the station's log and new lookup file
// alone; unasked, it counts but lists nothing.
TEST_F(MergeAlone, WritesTheFilesItIsGiven) {
  put("HLOOKUP.BB", crlf({A0, E9}));
  put("NEWADR.IN", crlf({B0}));
  temp_dir elsewhere;
  intake_table table;
  table.records = {C1};
  merge_counts counts;
  merge_lookup_file(table, run_files{elsewhere / "LOG", elsewhere / "NEW", elsewhere / "TMP"},
                    counts);
  close_all();
  EXPECT_EQ(names(), (std::vector<std::string>{"HLOOKUP.BB", "NEWADR.IN"}));
  EXPECT_EQ(contents("NEWADR.IN"), crlf({B0}));
  EXPECT_EQ(read_file(elsewhere / "LOG"), crlf({C1}));
  EXPECT_EQ(read_file(elsewhere / "NEW"), crlf({A0, C1, E9}));
  EXPECT_EQ(counts.added, 1);
  EXPECT_TRUE(counts.logged.empty());
}

// A harvest merged once, then again: the second merge logs nothing, and HLOOKUP.BB stays as it
// is, or takes once the form of an equal line's rewrite (call field, six blanks, address text)
// where the first merge took a ready record as it stood. A third merge changes nothing.
TEST(Merge, ASecondMergeOfTheSameHarvestChangesNothing) {
  struct twice_case {
    const char* what;
    std::vector<std::string> lookup, harvest;
    std::vector<std::string> want_after_second;  // empty: as after the first
  };
  const twice_case cases[] = {
      {"records of two calls with one key, and a line that is only a call",
       {" Q1BBB"},
       {"R:240101/1200Z @:\x11"
        "1BBB.TX ",
        "R:240101/1200Z @:Q1BBB.TX "},
       {}},
      {"a ready record without an address", {}, {"Fr F      "}, {"Fr F        "}},
      {"a stop inside the call field", {}, {" Q.AAA      .#SOCAL.CA.USA.NA"}, {}},
      {"calls that interleave",
       {E9},
       {C1, rec("QZ1CCC", ".NJ.USA.NA"), rec(" Q1CCC", ".OH.USA.NA")},
       {}},
      {"a moved station behind an equal-key insert",
       {rec("KA1ABC", ".NY.USA.NA")},
       {rec(" W1ABC", ".CA.USA.NA"), rec("KA1ABC", ".TX.USA.NA")},
       {}},
  };
  for (const auto& c : cases) {
    update_station s;
    s.lookup(c.lookup);
    s.harvest(c.harvest);
    ASSERT_EQ(s.run().status, 0) << c.what;
    const std::string first = s.file("HLOOKUP.BB"), log = s.file("NEWADR.IN");
    s.harvest(c.harvest);
    ASSERT_EQ(s.run().status, 0) << c.what;
    const std::string second = s.file("HLOOKUP.BB");
    EXPECT_EQ(visible(second),
              visible(c.want_after_second.empty() ? first : crlf(c.want_after_second)))
        << c.what;
    EXPECT_EQ(visible(s.file("NEWADR.IN")), visible(log)) << c.what;
    s.harvest(c.harvest);
    ASSERT_EQ(s.run().status, 0) << c.what;
    EXPECT_EQ(visible(s.file("HLOOKUP.BB")), visible(second)) << c.what;
    EXPECT_EQ(visible(s.file("NEWADR.IN")), visible(log)) << c.what;
  }
}

TEST(Merge, NewAddressLogGrowsAcrossRuns) {
  update_station s;
  write_file(s.msg("NEWADR.IN"), crlf({E9}));
  s.lookup({A0});
  s.harvest({C1});
  EXPECT_EQ(s.run().status, 0);
  s.harvest({D2});
  EXPECT_EQ(s.run().status, 0);
  EXPECT_EQ(s.file("NEWADR.IN"), crlf({E9, C1, D2}));
  EXPECT_EQ(s.file("HLOOKUP.BB"), crlf({A0, C1, D2}));
  EXPECT_EQ(s.file("HLOOKUP.OLD"), crlf({A0, C1}));  // one generation of backup
}

// Records with distinct calls, one for each key "nXXX", in ascending key order.
std::vector<std::string> numbered_records(int count, int digit, const std::string& address) {
  std::vector<std::string> v;
  for (int i = 0; i < count; ++i) {
    char call[8];
    std::snprintf(call, sizeof call, " Q%d%c%c%c", digit, 'A' + i / 676, 'A' + i / 26 % 26,
                  'A' + i % 26);
    v.push_back(rec(call, address));
  }
  return v;
}

TEST(Merge, AFullTableGoesEveryRecordToItsPlace) {
  // 500 records spread among 1000 lines: every one must land in order, the last ones included.
  update_station s;
  std::vector<std::string> lookup = numbered_records(1000, 4, ".CA.USA.NA");
  std::vector<std::string> harvest, want = lookup;
  for (int i = 0; i < 500; ++i) harvest.push_back(rec(lookup[2 * i].substr(0, 6), ".NV.USA.NA"));
  for (int i = 0; i < 500; ++i) want[2 * i] = harvest[i];
  std::reverse(harvest.begin(), harvest.end());  // the ordering has to put them back
  s.lookup(lookup);
  s.harvest(harvest);
  EXPECT_EQ(s.run().status, 0);
  EXPECT_EQ(s.file("HLOOKUP.BB"), crlf(want));
  std::string log = s.file("NEWADR.IN");
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 500);
}

TEST(Intake, AStaleCopyOfUnreadLinesGoesInARunThatIsNotFull) {
  update_station s;
  std::vector<std::string> records = numbered_records(3, 5, ".CA.USA.NA");
  s.lookup({});
  s.harvest(records);
  write_file(s.msg("LOOKUP.TMP"), "left by a crash\r\n");
  EXPECT_EQ(s.run().status, 0);
  EXPECT_EQ(s.file("HLOOKUP.BB"), crlf(records));
  EXPECT_FALSE(file_exists(s.msg("LOOKUP.TMP")));
  EXPECT_FALSE(file_exists(s.msg("LOOKUP.IN")));
}

TEST(Intake, AFullIntakeKeepsTheUnreadLinesForTheNextRun) {
  update_station s;
  std::vector<std::string> all = numbered_records(600, 5, ".CA.USA.NA");
  std::vector<std::string> harvest = all;
  harvest.insert(harvest.begin() + 10, "dropped: not a route line");
  harvest.push_back("r:lower case is kept too, as read");
  s.lookup({});
  s.harvest(harvest);
  write_file(s.msg("LOOKUP.TMP"), "left by a crash\r\n");
  EXPECT_EQ(s.run().status, 0);
  std::vector<std::string> first(all.begin(), all.begin() + 500);
  EXPECT_EQ(s.file("HLOOKUP.BB"), crlf(first));
  std::vector<std::string> rest(harvest.begin() + 501, harvest.end());
  EXPECT_EQ(visible(s.file("LOOKUP.IN")), visible(crlf(rest)));
  EXPECT_EQ(s.file("NEWADR.IN"), crlf(first));
  EXPECT_FALSE(file_exists(s.msg("LOOKUP.TMP")));
  // The next run takes them up.
  EXPECT_EQ(s.run().status, 0);
  EXPECT_EQ(s.file("HLOOKUP.BB"), crlf(all));
  EXPECT_EQ(s.file("NEWADR.IN"), crlf(all));
  EXPECT_FALSE(file_exists(s.msg("LOOKUP.IN")));
}

TEST(Intake, AStaleCopyOfUnreadLinesGoesEvenWhenTheIntakeIsNotFull) {
  update_station s;
  s.lookup({A0});
  s.harvest({C1});
  write_file(s.msg("lookup.tmp"), "left by a crash\r\n");
  EXPECT_EQ(s.run().status, 0);
  EXPECT_EQ(s.file("HLOOKUP.BB"), crlf({A0, C1}));
  EXPECT_EQ(list_dir(s.msgs()),
            (std::vector<std::string>{"HLOOKUP.BB", "HLOOKUP.OLD", "NEWADR.IN"}));
}

TEST(Intake, FiltersAndReadyRecords) {
  struct intake_case {
    std::string line;
    bool kept;
  };
  const intake_case cases[] = {
      {" Q1CCC      .eu lower case and VESKOR: a ready record is kept as read", true},
      {"123456    ready record that need not begin R:", true},
      {"12345678  x", false},  // columns 7 to 10 are not all blanks, and no "R:"
      {"R:230101 ready? no      ", false},
      {"r:230101/1200Z @:QX0ABC.CA.USA.NA", false},
      {"R:230101/1200Z @:QA1XYZ.NRW.DEU.EU", false},
      {"R:230101/1200Z @:QA1XYZ.AF", false},
      {"R:230101/1200Z @:QA1XYZ.AS", false},
      {"R:230101/1200Z @:QA1XYZ.OC", false},
      {"R:230101/1200Z @:QA1XYZ.SA", false},
      {"R:230101/1200Z @:QA1XYZ.SK", false},
      {"R:230101/1200Z @:QX0ABC.CA.USA.NA [veskor]", false},
  };
  for (const auto& c : cases) {
    update_station s;
    s.lookup({});
    s.harvest({c.line});
    EXPECT_EQ(s.run().status, 0) << c.line;
    EXPECT_EQ(s.file("HLOOKUP.BB"), c.kept ? crlf({c.line}) : "") << c.line;
  }
}

TEST(Intake, OrderingIsStableOnEqualKeys) {
  update_station s;
  // Equal keys "1CCC": harvest order stays even where the first two characters disagree.
  const std::string x = rec("QZ1CCC", ".NY.USA.NA"), y = rec("QA1CCC", ".NJ.USA.NA");
  const std::string blank_key = rec(" Q1CC ", ".OH.USA.NA");  // a blank orders before a letter
  s.lookup({});
  s.harvest({x, y, C1, blank_key});
  EXPECT_EQ(s.run().status, 0);
  EXPECT_EQ(s.file("HLOOKUP.BB"), crlf({blank_key, x, y, C1}));
}

TEST(Intake, AFullTableOfFewKeysKeepsHarvestOrderWithinEachKey) {
  // 500 calls over five keys, dealt out so that every key's records lie throughout the harvest
  // and the first two characters run against harvest order: each key's group, in key order,
  // holds its records in harvest order.
  const char* const keys[] = {"9ZZZ", "0AAA", "5MMM", "0AAB", "5MM "};
  std::vector<std::string> harvest, want;
  std::vector<std::string> groups[5];
  for (int i = 0; i < 500; ++i) {
    const int k = (i * 7 + i / 5) % 5;
    const int prefix = 499 - i;  // two characters, running down as the harvest goes on
    std::string call = std::string(1, static_cast<char>('A' + prefix / 26 % 26)) +
                       static_cast<char>('A' + prefix % 26) + keys[k];
    harvest.push_back(rec(call, ".CA.USA.NA"));
    groups[k].push_back(harvest.back());
  }
  for (int k : {1, 3, 4, 2, 0}) want.insert(want.end(), groups[k].begin(), groups[k].end());
  update_station s;
  s.lookup({});
  s.harvest(harvest);
  EXPECT_EQ(s.run().status, 0);
  EXPECT_EQ(s.file("HLOOKUP.BB"), crlf(want));
}

TEST(Rotation, NoLookupFileKeepsTheHarvest) {
  update_station s;
  s.harvest({C1});
  process_result r = s.run();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.substr(0, 26), "\r\nFile not found in module");
  EXPECT_EQ(s.file("NEWADR.IN"), "");
  EXPECT_EQ(s.file("LOOKUP.IN"), crlf({C1}));
  EXPECT_FALSE(file_exists(s.msg("HLOOKUP.NEW")));
}

TEST(Rotation, LfOnlyFilesAreRefusedAndChangeNothing) {
  struct lf_case {
    const char* what;
    std::string lookup, harvest;
  };
  const lf_case cases[] = {
      {"lookup file", A0 + "\n" + E9 + "\n", crlf({C1})},
      {"harvest file", crlf({A0, E9}), C1 + "\n" + D2 + "\n"},
  };
  for (const auto& c : cases) {
    update_station s;
    write_file(s.msg("HLOOKUP.BB"), c.lookup);
    write_file(s.msg("LOOKUP.IN"), c.harvest);
    process_result r = s.run();
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_NE(r.out.find("Bad file mode"), std::string::npos) << c.what << visible(r.out);
    EXPECT_EQ(s.file("HLOOKUP.BB"), c.lookup) << c.what;
    EXPECT_EQ(s.file("LOOKUP.IN"), c.harvest) << c.what;
  }
}

// A file system that keeps no second names, as a FAT stick.
int no_second_names(const char*, const char*) {
  return -EPERM;
}

TEST(Rotation, AFailedStepKeepsTheHarvestAndTheLookupFile) {
  struct step_case {
    const char* what;
    bool second_names;  // the file system keeps hard links
    fault_plan fault;
    const char* message;
  };
  const step_case cases[] = {
      {"the backup's second name cannot be made",
       true,
       {op_link, 1, EIO, false},
       "Disk-media error"},
      {"the new lookup file cannot take its place",
       true,
       {op_rename, 1, EACCES, false},
       "Path/File access error"},
      {"the new lookup file cannot take its place (I/O)",
       true,
       {op_rename, 1, EIO, false},
       "Path/File access error"},
      {"no second names: the backup rename fails",
       false,
       {op_rename, 1, EACCES, false},
       "Path/File access error"},
      {"no second names: the new file's rename fails",
       false,
       {op_rename, 2, EACCES, false},
       "Path/File access error"},
  };
  for (const auto& c : cases) {
    update_station s;
    s.lookup({A0, E9});
    s.harvest({C1});
    process_result r;
    {
      real_file_system_on_exit restore;
      install_fault_seam(c.fault);
      if (!c.second_names) fs.link = no_second_names;
      r = s.run();
    }
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.what << r.out;
    EXPECT_EQ(s.file("HLOOKUP.BB"), crlf({A0, E9})) << c.what;
    EXPECT_EQ(s.file("LOOKUP.IN"), crlf({C1})) << c.what;
    // The next run, without the fault, finishes the job.
    EXPECT_EQ(s.run().status, 0) << c.what;
    EXPECT_EQ(s.file("HLOOKUP.BB"), crlf({A0, C1, E9})) << c.what;
    EXPECT_EQ(s.file("HLOOKUP.OLD"), crlf({A0, E9})) << c.what;
  }
}

TEST(Rotation, TheBackupIsASecondNameOfTheOldFileOrARenameWithoutSecondNames) {
  for (bool second_names : {true, false}) {
    update_station s;
    s.lookup({A0});
    s.harvest({C1});
    write_file(s.msg("HLOOKUP.OLD"), "the run before's\r\n");
    process_result r;
    {
      real_file_system_on_exit restore;
      install_fault_seam();
      if (!second_names) fs.link = no_second_names;
      r = s.run();
    }
    EXPECT_EQ(r.status, 0) << second_names << visible(r.out);
    EXPECT_EQ(s.file("HLOOKUP.BB"), crlf({A0, C1})) << second_names;
    EXPECT_EQ(s.file("HLOOKUP.OLD"), crlf({A0})) << second_names;
    EXPECT_EQ(list_dir(s.msgs()),
              (std::vector<std::string>{"HLOOKUP.BB", "HLOOKUP.OLD", "NEWADR.IN"}));
  }
}

TEST(Rotation, ASecondSpellingOfTheNewLookupFileIsLeftAlone) {
  update_station s;
  s.lookup({A0});
  s.harvest({C1});
  write_file(s.msg("HLOOKUP.NEW"), "left over\r\n");
  write_file(s.msg("hlookup.new"), "a hand copy\r\n");
  process_result r = s.run();
  EXPECT_EQ(r.status, 0) << visible(r.out);
  EXPECT_EQ(s.file("HLOOKUP.BB"), crlf({A0, C1}));
  EXPECT_EQ(s.file("hlookup.new"), "a hand copy\r\n");
  EXPECT_FALSE(file_exists(s.msg("HLOOKUP.NEW")));
  EXPECT_FALSE(file_exists(s.msg("LOOKUP.IN")));
  // And again on the next run: nothing is left over to fail on.
  s.harvest({D2});
  EXPECT_EQ(s.run().status, 0);
  EXPECT_EQ(s.file("HLOOKUP.BB"), crlf({A0, C1, D2}));
}

TEST(Rotation, AFailedRunAfterAFullIntakeLeavesNoCopyOfTheUnreadLines) {
  struct failure_case {
    const char* what;
    const char* message;
    void (*prepare)(update_station& s, std::vector<std::string>& harvest);
  };
  const failure_case cases[] = {
      {"no lookup file", "File not found",
       [](update_station& s, std::vector<std::string>&) {
         std::remove(s.msg("HLOOKUP.BB").c_str());
       }},
      {"an LF line in the lookup file", "Bad file mode",
       [](update_station& s, std::vector<std::string>&) {
         write_file(s.msg("HLOOKUP.BB"), A0 + "\n" + E9 + "\r\n");
       }},
      {"an LF line among the unread lines", "Bad file mode",
       [](update_station&, std::vector<std::string>& harvest) {
         harvest[550] = harvest[550] + "\n" + harvest[551];
       }},
      {"a directory in place of the new lookup file", "Path/File access error",
       [](update_station& s, std::vector<std::string>&) { make_dir(s.msg("HLOOKUP.NEW")); }},
  };
  for (const auto& c : cases) {
    update_station s;
    std::vector<std::string> harvest = numbered_records(600, 5, ".CA.USA.NA");
    s.lookup({A0});
    c.prepare(s, harvest);
    s.harvest(harvest);
    const std::string lookup_in = s.file("LOOKUP.IN");
    process_result r = s.run();
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.what << visible(r.out);
    EXPECT_FALSE(file_exists(s.msg("LOOKUP.TMP"))) << c.what;
    EXPECT_EQ(s.file("LOOKUP.IN"), lookup_in) << c.what;
  }
}

TEST(Rotation, LowerCaseStationFilesKeepTheirNames) {
  update_station s;
  write_file(s.msg("hlookup.bb"), crlf({A0}));
  write_file(s.msg("hlookup.old"), crlf({}));
  write_file(s.msg("lookup.in"), crlf({C1}));
  EXPECT_EQ(s.run().status, 0);
  EXPECT_EQ(list_dir(s.msgs()),
            (std::vector<std::string>{"NEWADR.IN", "hlookup.bb", "hlookup.old"}));
  EXPECT_EQ(s.file("hlookup.bb"), crlf({A0, C1}));
  EXPECT_EQ(s.file("hlookup.old"), crlf({A0}));
}

}  // namespace
