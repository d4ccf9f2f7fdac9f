// The merge of the ordered intake table into the lookup file: whole runs of the updater on small
// stations, and the merge on its own.
#include "lookup_merge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core_state.h"
#include "harvest_intake.h"
#include "name_index.h"
#include "update_channels.h"
#include "update_station.h"
#include "work_dir.h"

namespace {

struct merge_case {
  const char* what;
  std::vector<std::string> lookup, harvest, want_lookup, want_log;
};

const std::string A0_MOVED = rec(" Q0AAA", ".#NOCAL.CA.USA.NA");
const std::string QB0 = rec("QX0BBB", ".TX.USA.NA");  // same key as B0; "QX" orders after " Q"
const std::string RB0 = rec("QY0BBB", ".TX.USA.NA");  // same key as B0 too
// Calls of one key that differ only in the seventh character of the wide call field, or in
// having one; the records as the normalisation makes them of the route lines R_...
const std::string N0CALL = rec(" N0CALL", ".TX.USA.NA");
const std::string N0CALM = rec(" N0CALM", ".TX.USA.NA");
const std::string N0CAL = rec(" N0CAL", ".TX.USA.NA");
const std::string R_N0CALL = "R:240101/1200Z @:N0CALL.TX.USA";
const std::string R_N0CALM = "R:240101/1200Z @:N0CALM.TX.USA";
const std::string R_N0CAL = "R:240101/1200Z @:N0CAL.TX.USA";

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
    {"records of one key go before the first line the order puts after them",
     {RB0, E9},
     {B0, QB0},
     {B0, QB0, RB0, E9},
     {B0, QB0}},
    // A call harvested twice goes in once, as its later line gives it (the harvest is appended
    // in order, so that is the newer).
    {"a call harvested twice goes in once, from its later line",
     {E9},
     {C1, rec(" Q1CCC", ".NJ.USA.NA")},
     {rec(" Q1CCC", ".NJ.USA.NA"), E9},
     {rec(" Q1CCC", ".NJ.USA.NA")}},
    {"a call harvested twice goes in once at the tail too",
     {A0},
     {C1, rec(" Q1CCC", ".NJ.USA.NA")},
     {A0, rec(" Q1CCC", ".NJ.USA.NA")},
     {rec(" Q1CCC", ".NJ.USA.NA")}},
    {"a call whose records interleave with another call of the same key goes in once",
     {E9},
     {C1, rec("QZ1CCC", ".NJ.USA.NA"), rec(" Q1CCC", ".OH.USA.NA")},
     {rec(" Q1CCC", ".OH.USA.NA"), rec("QZ1CCC", ".NJ.USA.NA"), E9},
     {rec(" Q1CCC", ".OH.USA.NA"), rec("QZ1CCC", ".NJ.USA.NA")}},
    {"a line equal to a call's first record is replaced by its later one",
     {C1, E9},
     {C1, rec("QZ1CCC", ".NJ.USA.NA"), rec(" Q1CCC", ".OH.USA.NA")},
     {rec(" Q1CCC", ".OH.USA.NA"), rec("QZ1CCC", ".NJ.USA.NA"), E9},
     {rec(" Q1CCC", ".OH.USA.NA"), rec("QZ1CCC", ".NJ.USA.NA")}},
    {"interleaved calls in the tail go in once",
     {A0},
     {C1, rec("QZ1CCC", ".NJ.USA.NA"), rec(" Q1CCC", ".OH.USA.NA")},
     {A0, rec(" Q1CCC", ".OH.USA.NA"), rec("QZ1CCC", ".NJ.USA.NA")},
     {rec(" Q1CCC", ".OH.USA.NA"), rec("QZ1CCC", ".NJ.USA.NA")}},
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
    // A call is its whole call field: the seventh character of the wide field tells calls
    // apart in the calls taken, in the lines and at the tail alike.
    {"wide call twins and the call they begin are three calls",
     {E9},
     {R_N0CALL, R_N0CALM, R_N0CAL},
     {N0CAL, N0CALL, N0CALM, E9},
     {N0CAL, N0CALL, N0CALM}},
    {"wide call twins and the call they begin are three calls at the tail",
     {A0},
     {R_N0CAL, R_N0CALL, R_N0CALM},
     {A0, N0CAL, N0CALL, N0CALM},
     {N0CAL, N0CALL, N0CALM}},
    {"a line's call taken, a wide call it begins still goes in",
     {" K1ABC .NY"},
     {"R:240101/1200Z @:K1ABC.NY.USA", "R:240101/1200Z @:K1ABCD.NY.USA"},
     {rec(" K1ABC", ".NY.USA.NA"), rec(" K1ABCD", ".NY.USA.NA")},
     {rec(" K1ABC", ".NY.USA.NA"), rec(" K1ABCD", ".NY.USA.NA")}},
    {"a wide call taken, the call it extends still takes its line",
     {" K1ABC .NY", E9},
     {"R:240101/1200Z @:K1ABCD.NY.USA", "R:240101/1200Z @:K1ABC.NY.USA"},
     {rec(" K1ABC", ".NY.USA.NA"), rec(" K1ABCD", ".NY.USA.NA"), E9},
     {rec(" K1ABC", ".NY.USA.NA"), rec(" K1ABCD", ".NY.USA.NA")}},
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

// The merge leaves its files open for finish_merge, which closes all three.
TEST_F(MergeAlone, WritesTheNewLookupFileAndTheLogAndFinishClosesThem) {
  put("HLOOKUP.BB", crlf({A0, C1, E9}));
  put("NEWADR.IN", crlf({B0}));
  intake_table table;
  table.records = {A0_MOVED, D2};  // ordered already
  merge_counts counts;
  counts.listing = true;
  merge_lookup_file(table, run_files{}, counts, nullptr);
  for (int channel : {kLogChannel, kLookupChannel, kNewLookupChannel})
    EXPECT_NE(channel_file_name(channel), "") << channel;
  finish_merge(run_files{});
  for (int channel : {kLogChannel, kLookupChannel, kNewLookupChannel})
    EXPECT_EQ(channel_file_name(channel), "") << channel;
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

// A merge that fails closes its three channels itself, without writing out what they hold (the
// failed run puts the log back and deletes the new lookup file), and says whether it had made
// the new lookup file; the intake's channel is closed when the intake fails too.
TEST_F(MergeAlone, AFailedMergeOrIntakeClosesItsOwnChannels) {
  struct failed_case {
    const char* what;
    void (*build)(const std::string& dir);
    int failure;
    bool new_lookup_made;
  };
  const failed_case cases[] = {
      {"a lookup-file line holding an LF",
       [](const std::string& dir) { write_file(dir + "/HLOOKUP.BB", crlf({A0}) + "x\ny\r\n"); },
       kBadFileMode, true},
      {"no lookup file", [](const std::string&) {}, kFileNotFound, false},
      {"a log that is a directory",
       [](const std::string& dir) {
         write_file(dir + "/HLOOKUP.BB", crlf({A0}));
         make_dir(dir + "/NEWADR.IN");
       },
       kPathFileAccessError, false},
  };
  for (const auto& c : cases) {
    reset_core_state();
    for (const char* name : {"HLOOKUP.BB", "HLOOKUP.NEW", "NEWADR.IN"})
      std::filesystem::remove_all(dir_ / name);
    c.build(dir_.path);
    forget_directory_listing();
    intake_table table;
    table.records = {C1};
    merge_counts counts;
    EXPECT_EQ(failure_of([&] { merge_lookup_file(table, run_files{}, counts, nullptr); }),
              c.failure)
        << c.what;
    for (int channel : {kLogChannel, kLookupChannel, kNewLookupChannel})
      EXPECT_EQ(channel_file_name(channel), "") << c.what << ", channel " << channel;
    EXPECT_EQ(counts.new_lookup_made, c.new_lookup_made) << c.what;
  }
  reset_core_state();
  put("LOOKUP.IN", crlf({B0}) + "x\ny\r\n");
  intake_table table;
  intake_counts counts;
  EXPECT_EQ(failure_of([&] { take_in_harvest(table, run_files{}, counts); }), kBadFileMode);
  EXPECT_EQ(channel_file_name(kHarvestChannel), "");
}

// Every record is counted once, in the loop over the lines and in the tail alike, and the list
// of logged records follows the log line for line.
TEST_F(MergeAlone, CountsEachRecordOnceAndListsTheLogInItsOrder) {
  put("HLOOKUP.BB", crlf({A0, C1, D2}));
  intake_table table;
  // A0 equal, B0 new, C1 moved, E9 at the tail.
  const std::string C1_MOVED = rec(" Q1CCC", ".NJ.USA.NA");
  table.records = {A0, B0, C1_MOVED, E9};
  merge_counts counts;
  counts.listing = true;
  merge_lookup_file(table, run_files{}, counts, nullptr);
  close_all();
  EXPECT_EQ(counts.added, 2);
  EXPECT_EQ(counts.changed, 1);
  EXPECT_EQ(counts.equal, 1);
  EXPECT_EQ(counts.added + counts.changed + counts.equal, table.count());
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
                    counts, nullptr);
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

// A Ctrl-Z ends the data of the lookup file. One with more than line ends after it would cut
// off the records after it: the run ends with "Bad file mode" and the line it stands in, before
// the new lookup file is put in place, and the log keeps none of the records the merge took
// before the Ctrl-Z. A Ctrl-Z that only line ends (and more Ctrl-Z bytes) follow stays the end
// mark, and the new lookup file ends without it.
TEST(Merge, ACtrlZBeforeTheEndOfTheLookupFile) {
  const std::string z(1, '\x1a');
  // Long ready records that go before the line " Q9EEE", more of them than the log's buffer
  // holds: some reach NEWADR.IN before the merge meets the Ctrl-Z.
  const std::vector<std::string> long_records =
      numbered_records(400, 5, "." + std::string(300, 'X'));
  const std::string old_log = crlf({rec(" Q7OLD", ".ID.USA.NA")});
  struct ctrl_z_case {
    const char* what;
    std::string lookup;
    std::vector<std::string> harvest;
    const char* err;  // "" for a run that goes through
  };
  const ctrl_z_case cases[] = {
      {"at a line start, a record after it",
       crlf({A0, C1}) + z + crlf({E9}),
       {B0},
       "morskale: HLOOKUP.BB: line 3: a Ctrl-Z before the end of the file\n"},
      {"inside a line",
       crlf({A0}) + " Q1" + z + "X",
       {B0},
       "morskale: HLOOKUP.BB: line 2: a Ctrl-Z before the end of the file\n"},
      {"the first byte",
       z + crlf({A0}),
       {D2},
       "morskale: HLOOKUP.BB: line 1: a Ctrl-Z before the end of the file\n"},
      {"before a blank",
       crlf({A0, C1}) + z + " ",
       {B0},
       "morskale: HLOOKUP.BB: line 3: a Ctrl-Z before the end of the file\n"},
      {"with more logged before it than the log's buffer holds",
       crlf({A0, E9}) + z + crlf({rec(" Q9ZZZ", ".WA.USA.NA")}), long_records,
       "morskale: HLOOKUP.BB: line 3: a Ctrl-Z before the end of the file\n"},
      {"the last byte", crlf({A0, C1}) + z, {D2}, ""},
      {"Ctrl-Z padding", crlf({A0, C1}) + z + z + z, {D2}, ""},
      {"line ends after it", crlf({A0, C1}) + z + "\r\n" + z + "\n", {D2}, ""},
  };
  for (const auto& c : cases) {
    update_station s;
    write_file(s.msg("HLOOKUP.BB"), c.lookup);
    write_file(s.msg("NEWADR.IN"), old_log);
    s.harvest(c.harvest);
    const std::string harvest = s.file("LOOKUP.IN");
    process_result r = s.run();
    if (*c.err == '\0') {
      EXPECT_EQ(r.status, 0) << c.what << visible(r.out);
      EXPECT_EQ(s.file("HLOOKUP.BB"), crlf({A0, C1, D2})) << c.what;
      EXPECT_EQ(s.file("HLOOKUP.OLD"), c.lookup) << c.what;
      EXPECT_EQ(s.file("NEWADR.IN"), old_log + crlf({D2})) << c.what;
      continue;
    }
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(visible(r.out),
              visible("\r\nBad file mode in module MORSKALE at address 2B02:0032\r\n"))
        << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
    EXPECT_EQ(s.file("HLOOKUP.BB"), c.lookup) << c.what;
    EXPECT_EQ(s.file("LOOKUP.IN"), harvest) << c.what;
    EXPECT_EQ(s.file("NEWADR.IN"), old_log) << c.what;
    EXPECT_FALSE(file_exists(s.msg("HLOOKUP.OLD"))) << c.what;
  }
}

// One line per call over nights of merges: calls that share their digit and suffix, lookup files
// whose lines of one key stand in harvest order (as stations have them), files sorted otherwise
// or with lines appended at the end, and a call on two lines. Each case runs a night per
// harvest; the files and standard error are those after the last night, and a dry run before
// the last night prints `want_dry` when given.
struct night_case {
  const char* what;
  std::vector<std::string> lookup;                 // HLOOKUP.BB before the first night
  std::vector<std::vector<std::string>> harvests;  // one a night
  std::vector<std::string> want_lookup, want_log;
  std::string want_err;  // the last night's standard error
  std::string want_dry;  // "": not asked
};

const std::string W6 = rec(" W6ABC", ".#SOCAL.CA.USA.NA");
const std::string K6 = rec(" K6ABC", ".#NOCAL.CA.USA.NA");
const std::string K6_MOVED = rec(" K6ABC", ".AZ.USA.NA");
const std::string W6_MOVED = rec(" W6ABC", ".NV.USA.NA");
const std::string KA6 = rec("KA6ABC", ".TX.USA.NA");
const std::string N6 = rec(" N6ABC", ".OR.USA.NA");
const std::string N0CAL_MOVED = rec(" N0CAL", ".OK.USA.NA");
const std::string R_N0CAL_MOVED = "R:240102/1200Z @:N0CAL.OK.USA";
const std::string A0_TWICE = rec(" Q0AAA", ".ID.USA.NA");
const std::string B0_APPENDED = rec(" Q0BBB", ".NV.USA.NA");
const std::string kSortPutsItRight = " (the run went through; morskale --sort puts it right)\n";

const night_case kNightCases[] = {
    {"two calls of one key from one harvest, then one of them again",
     {},
     {{W6, K6}, {K6_MOVED}},
     {K6_MOVED, W6},
     {K6, W6, K6_MOVED},
     "",
     "~ " + K6_MOVED + "  (was: " + K6 + ")\n" +
         "dry run: 0 added, 1 changed, 0 equal, 0 repeats left out, 0 route lines dropped, 0 "
         "lines left for the next run\n"},
    {"a station's file with one key's lines in harvest order: replaced where they stand",
     {W6, K6},
     {{K6_MOVED}},
     {W6, K6_MOVED},
     {K6_MOVED},
     "",
     ""},
    {"a two-letter prefix among them, and a new call before the first line after it",
     {KA6, W6},
     {{W6_MOVED, N6}},
     {N6, KA6, W6_MOVED},
     {N6, W6_MOVED},
     "",
     ""},
    {"a seven-character call beside the call it begins",
     {N0CALL, N0CAL},
     {{R_N0CAL_MOVED, R_N0CALM}},
     {N0CALL, N0CAL_MOVED, N0CALM},
     {N0CAL_MOVED, N0CALM},
     "",
     ""},
    {"a file sorted by call: replaced in place, new calls before the first line after them",
     {K6, N0CAL, rec(" W1XYZ", ".NY.USA.NA"), KA6},
     {{rec("KA6ABC", ".UT.USA.NA"), N6, rec(" Q1AAA", ".NJ.USA.NA")}},
     {rec(" Q1AAA", ".NJ.USA.NA"), K6, N0CAL, rec(" W1XYZ", ".NY.USA.NA"), N6,
      rec("KA6ABC", ".UT.USA.NA")},
     {rec(" Q1AAA", ".NJ.USA.NA"), N6, rec("KA6ABC", ".UT.USA.NA")},
     "morskale: HLOOKUP.BB:2: out of order: its ordering key \"0CAL\" orders before \"6ABC\" of "
     "line 1" +
         kSortPutsItRight,
     ""},
    {"a line appended at the end takes its record there",
     {A0, C1, E9, B0_APPENDED},
     {{B0, D2}},
     {A0, C1, D2, E9, B0},
     {D2, B0},
     "morskale: HLOOKUP.BB:4: out of order: its ordering key \"0BBB\" orders before \"9EEE\" of "
     "line 3" +
         kSortPutsItRight,
     ""},
    {"a call on two lines: the first takes the record, the second is left out",
     {A0, A0_TWICE, B0},
     {{A0_MOVED}},
     {A0_MOVED, B0},
     {A0_MOVED},
     "morskale: HLOOKUP.BB:2: repeats the call \" Q0AAA\" of line 1" + kSortPutsItRight,
     "~ " + A0_MOVED + "  (was: " + A0 + ")\n- " + A0_TWICE + "  (repeats the call of line 1)\n" +
         "dry run: 0 added, 1 changed, 0 equal, 0 repeats left out, 0 route lines dropped, 0 "
         "lines left for the next run\n"},
    {"a call on two lines and an equal record: the first stays, the second is left out",
     {A0, A0_TWICE, B0},
     {{A0}},
     {A0, B0},
     {},
     "morskale: HLOOKUP.BB:2: repeats the call \" Q0AAA\" of line 1" + kSortPutsItRight,
     "- " + A0_TWICE + "  (repeats the call of line 1)\n" +
         "dry run: 0 added, 0 changed, 1 equal, 0 repeats left out, 0 route lines dropped, 0 "
         "lines left for the next run\n"},
    {"a line that is no record: merged around, and --check names the rest",
     {A0, " Q1CCC .NY", E9},
     {{C1, D2}},
     {A0, C1, D2, E9},
     {C1, D2},
     "morskale: HLOOKUP.BB:2: not a lookup record: column 8 should be a blank (the run went "
     "through; morskale --check lists every problem; once each line is a record, morskale "
     "--sort puts the file right)\n",
     ""},
};

TEST(Merge, OneLinePerCallOverNights) {
  for (const auto& c : kNightCases) {
    update_station s;
    s.lookup(c.lookup);
    write_file(s.msg("HLOOKUP.OLD"), "");  // a station that has run before, which DEL finds
    process_result r{};
    for (size_t night = 0; night < c.harvests.size(); ++night) {
      s.harvest(c.harvests[night]);
      if (night + 1 == c.harvests.size() && !c.want_dry.empty()) {
        process_result dry = run_in_process(morskale_main, s.home(), {"--dry-run"});
        EXPECT_EQ(dry.status, 0) << c.what;
        // The lines before the summary name the records the station keeps and say what the heard
        // file would get (heard_file_test).
        std::string want = c.want_dry;
        want.insert(want.rfind("dry run: "), kUsaRecords + "\n");
        const size_t heard = dry.out.find("dry run: HEARD.DAT: ");
        ASSERT_NE(heard, std::string::npos) << c.what;
        const std::string without_heard =
            dry.out.substr(0, heard) + dry.out.substr(dry.out.find('\n', heard) + 1);
        EXPECT_EQ(visible(without_heard), visible(want)) << c.what;
        EXPECT_EQ(dry.err, c.want_err) << c.what;
      }
      r = s.run();
      EXPECT_EQ(r.status, 0) << c.what << visible(r.out);
    }
    EXPECT_EQ(visible(s.file("HLOOKUP.BB")), visible(crlf(c.want_lookup))) << c.what;
    EXPECT_EQ(visible(s.file("NEWADR.IN")), visible(crlf(c.want_log))) << c.what;
    // The first night starts the heard file, and says so after the merge's own words.
    const std::string heard_started =
        c.harvests.size() == 1 ? "morskale: HEARD.DAT: not found; the heard file is started anew\n"
                               : "";
    EXPECT_EQ(r.err, c.want_err + heard_started) << c.what;
  }
}

}  // namespace
