// `morskale --check` on fixture stations, through the built program: what it reports for each
// kind of problem, its exit status, and that it leaves every file of the station as it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "console.h"
#include "update_station.h"

namespace {

const std::string kZ(1, '\x1a');  // Ctrl-Z

const std::string QA0 = rec("QX0AAA", ".TX.USA.NA");  // same key as A0, another call
const std::string WIDE = " N3CALL      .TX.USA.NA";   // the wide call field: a blank and six

struct check_case {
  const char* name;
  std::string lookup;            // the bytes of HLOOKUP.BB
  std::vector<std::string> out;  // the lines expected on standard output
  int status;
};

const std::string kNotALine = "not a lookup record: ";
const std::string kSortHint = " (morskale --sort puts the order and repeated calls right)";
const std::string kDot = "the \".\" that begins the address";

const check_case kCases[] = {
    {"a clean file", crlf({A0, QA0, B0, C1, D2, WIDE, E9}), {"HLOOKUP.BB: 7 lines, 0 problems"}, 0},
    {"an empty file", "", {"HLOOKUP.BB: 0 lines, 0 problems"}, 0},
    {"a single record", crlf({C1}), {"HLOOKUP.BB: 1 line, 0 problems"}, 0},
    {"a last line without its line end", crlf({A0}) + C1, {"HLOOKUP.BB: 2 lines, 0 problems"}, 0},
    {"a Ctrl-Z as the last byte", crlf({A0, C1}) + kZ, {"HLOOKUP.BB: 2 lines, 0 problems"}, 0},
    {"Ctrl-Z padding at the end", crlf({A0}) + kZ + kZ + kZ, {"HLOOKUP.BB: 1 line, 0 problems"}, 0},
    {"line ends after the last Ctrl-Z",
     crlf({A0, C1}) + kZ + "\r\n" + kZ + "\n",
     {"HLOOKUP.BB: 2 lines, 0 problems"},
     0},

    // Order.
    {"a line out of order",
     crlf({A0, C1, B0, D2}),
     {"HLOOKUP.BB:3: out of order: its ordering key \"0BBB\" orders before \"1CCC\" of line 2",
      "HLOOKUP.BB: 4 lines, 1 problem" + kSortHint},
     1},
    {"a blank orders before a letter: two-letter suffix first",
     crlf({rec("QX0AAB", ".CA.USA.NA"), rec("QX0AA ", ".CA.USA.NA")}),
     {"HLOOKUP.BB:2: out of order: its ordering key \"0AA \" orders before \"0AAB\" of line 1",
      "HLOOKUP.BB: 2 lines, 1 problem" + kSortHint},
     1},
    {"equal keys need no order in their first two characters",
     crlf({QA0, A0, B0}),
     {"HLOOKUP.BB: 3 lines, 0 problems"},
     0},
    {"a line far out of place is reported once, on the line after it",
     crlf({A0, E9, B0, C1, D2}),
     {"HLOOKUP.BB:3: out of order: its ordering key \"0BBB\" orders before \"9EEE\" of line 2",
      "HLOOKUP.BB: 5 lines, 1 problem" + kSortHint},
     1},
    {"control bytes in a key are shown",
     crlf({E9, "QX\t\t\t\t      .CA.USA.NA"}),
     {"HLOOKUP.BB:2: out of order: its ordering key \"<09><09><09><09>\" orders before \"9EEE\" "
      "of line 1",
      "HLOOKUP.BB: 2 lines, 1 problem" + kSortHint},
     1},

    // Repeated calls.
    {"a call on two lines",
     crlf({A0, rec(" Q0AAA", ".#NOCAL.CA.USA.NA"), B0}),
     {"HLOOKUP.BB:2: repeats the call \" Q0AAA\" of line 1",
      "HLOOKUP.BB: 3 lines, 1 problem" + kSortHint},
     1},
    {"every later line names the first",
     crlf({A0, QA0, A0, A0, B0}),
     {"HLOOKUP.BB:3: repeats the call \" Q0AAA\" of line 1",
      "HLOOKUP.BB:4: repeats the call \" Q0AAA\" of line 1",
      "HLOOKUP.BB: 5 lines, 2 problems" + kSortHint},
     1},
    {"a repeat after lines of another key is found in a file out of order only as the order",
     crlf({A0, C1, A0}),
     {"HLOOKUP.BB:3: out of order: its ordering key \"0AAA\" orders before \"1CCC\" of line 2",
      "HLOOKUP.BB: 3 lines, 1 problem" + kSortHint},
     1},
    // A call is its whole call field, the seventh character of the wide field included.
    {"wide call twins and the call they begin are three calls",
     crlf(
         {rec(" N0CAL", ".TX.USA.NA"), rec(" N0CALL", ".TX.USA.NA"), rec(" N0CALM", ".TX.USA.NA")}),
     {"HLOOKUP.BB: 3 lines, 0 problems"},
     0},
    {"a wide call on two lines",
     crlf(
         {rec(" N0CALL", ".TX.USA.NA"), rec(" N0CAL", ".TX.USA.NA"), rec(" N0CALL", ".OK.USA.NA")}),
     {"HLOOKUP.BB:3: repeats the call \" N0CALL\" of line 1",
      "HLOOKUP.BB: 3 lines, 1 problem" + kSortHint},
     1},
    {"an empty line does not end a stretch of one key",
     crlf({A0, "", A0}),
     {"HLOOKUP.BB:2: empty line", "HLOOKUP.BB:3: repeats the call \" Q0AAA\" of line 1",
      "HLOOKUP.BB: 3 lines, 2 problems" + kSortHint},
     1},

    // Lines that are not lookup records.
    {"an empty line",
     crlf({A0, "", C1}),
     {"HLOOKUP.BB:2: empty line", "HLOOKUP.BB: 3 lines, 1 problem"},
     1},
    {"layouts",
     crlf({" Q0AAA     .CA.USA.NA", " Q0AAB       .CA.USA.NA", " Q0AAC\t.CA.USA.NA",
           " Q0AAD      CA.USA.NA", " Q0AAE", "Q0AAF       .CA.USA.NA"}),
     {"HLOOKUP.BB:1: " + kNotALine + "column 12 should be a blank",
      "HLOOKUP.BB:2: " + kNotALine + "column 13 should be " + kDot,
      "HLOOKUP.BB:3: " + kNotALine + "column 7 should be a blank",
      "HLOOKUP.BB:4: " + kNotALine + "column 13 should be " + kDot,
      "HLOOKUP.BB:5: " + kNotALine + "it ends before column 7, which should be a blank",
      "HLOOKUP.BB:6: " + kNotALine + "column 3 should be the call's digit (a character no " +
          "higher than \"9\")",
      "HLOOKUP.BB: 6 lines, 6 problems"},
     1},
    {"a line holding an LF",
     crlf({A0, "Q1CCC  .NY\nQ2DDD  .OH", E9}),
     {"HLOOKUP.BB:2: holds an LF (LF-only line ends?): a run fails here with \"Bad file mode\"",
      "HLOOKUP.BB: 3 lines, 1 problem"},
     1},
    {"a line holding a NUL",
     crlf({A0, std::string(" Q1C\0CC      .NY.USA.NA", 23), E9}),
     {"HLOOKUP.BB:2: holds a NUL byte, which a run drops", "HLOOKUP.BB: 3 lines, 1 problem"},
     1},
    {"a Ctrl-Z at the start of a line, before the end",
     crlf({A0, C1}) + kZ + crlf({E9}),
     {"HLOOKUP.BB:3: a Ctrl-Z before the end of the file, with 24 bytes after it: a run fails "
      "here with \"Bad file mode\"",
      "HLOOKUP.BB: 2 lines, 1 problem"},
     1},
    {"a Ctrl-Z inside a line",
     crlf({A0}) + " Q1" + kZ + "X",
     {"HLOOKUP.BB:2: " + kNotALine + "it ends before column 7, which should be a blank",
      "HLOOKUP.BB:2: a Ctrl-Z before the end of the file, with 1 byte after it: a run fails "
      "here with \"Bad file mode\"",
      "HLOOKUP.BB: 2 lines, 2 problems"},
     1},
    {"a line too long for a run, and no further",
     crlf({A0, std::string(40000, 'x'), "", "", E9}),
     {"HLOOKUP.BB:2: longer than 32767 bytes: a run fails here with \"Out of string space\"; "
      "checked no further",
      "HLOOKUP.BB: 2 lines, 1 problem"},
     1},
};

// The lines of standard output: the problems, then the stations a run makes records for
// (`records`), then the summary, the last of `lines`; in the programs' line ends.
std::string joined(const std::vector<std::string>& lines,
                   const std::string& records = kUsaRecords) {
  std::string r;
  for (size_t i = 0; i < lines.size(); ++i)
    r += (i + 1 == lines.size() ? records + "\n" : "") + lines[i] + "\n";
  return in_program_line_ends(r);
}

TEST(Check, ProblemKinds) {
  for (const auto& c : kCases) {
    station s;
    write_file(s.msg("HLOOKUP.BB"), c.lookup);
    process_result r = run_process(MORSKALE_PATH, {"--check"}, s.home());
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.out, joined(c.out)) << c.name;
    EXPECT_EQ(r.err, "") << c.name;
  }
}

// Lines the check looks at where they lie in its input, and the lines it reads one by one (one
// without its line end, one holding a TAB): one sequence, whose order and repeats it follows
// from one kind of line to the other.
TEST(Check, LinesReadInRunsAndOneByOneAreOneSequence) {
  struct sequence_case {
    const char* name;
    std::string lookup;
    std::vector<std::string> out;
  };
  const sequence_case cases[] = {
      {"out of order at a last line without its line end",
       crlf({A0, C1}) + B0,
       {"HLOOKUP.BB:3: out of order: its ordering key \"0BBB\" orders before \"1CCC\" of line 2",
        "HLOOKUP.BB: 3 lines, 1 problem" + kSortHint}},
      {"a repeat at a last line without its line end",
       crlf({A0, QA0}) + A0,
       {"HLOOKUP.BB:3: repeats the call \" Q0AAA\" of line 1",
        "HLOOKUP.BB: 3 lines, 1 problem" + kSortHint}},
      {"out of order after a line holding a TAB",
       crlf({A0, C1 + "\t", B0, B0}),
       {"HLOOKUP.BB:3: out of order: its ordering key \"0BBB\" orders before \"1CCC\" of line 2",
        "HLOOKUP.BB:4: repeats the call \" Q0BBB\" of line 3",
        "HLOOKUP.BB: 4 lines, 2 problems" + kSortHint}},
  };
  for (const sequence_case& c : cases) {
    station s;
    write_file(s.msg("HLOOKUP.BB"), c.lookup);
    process_result r = run_process(MORSKALE_PATH, {"--check"}, s.home());
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.out, joined(c.out)) << c.name;
  }
}

// The copy command the programs under test name: the Windows one under wine (see run_process).
std::string windows_copy_or(const char* own) {
  const char* wine = std::getenv("STATION_WINE_PROGRAMS");
  return wine && *wine ? "copy" : own;
}

// An empty lookup file beside a backup that holds records is one a run refuses: the check says
// so in the run's words, as a problem; beside an empty backup, or none, it is a new station's.
TEST(Check, AnEmptyFileBesideAFullBackupIsAProblem) {
  const std::string refused = std::string(
                                  "HLOOKUP.BB: empty, while HLOOKUP.OLD is the last lookup "
                                  "file: ") +
                              windows_copy_or(console_copy_command()) +
                              " HLOOKUP.OLD HLOOKUP.BB to go on from it, or delete HLOOKUP.OLD to "
                              "start anew";
  struct empty_case {
    const char* name;
    std::string lookup;
    const char* backup;  // nullptr: none
    std::vector<std::string> out;
    int status;
  };
  const empty_case cases[] = {
      {"beside a backup with records", "", "R", {refused, "HLOOKUP.BB: 0 lines, 1 problem"}, 1},
      {"only a line end, beside a backup with records",
       "\r\n",
       "R",
       {"HLOOKUP.BB:1: empty line", refused, "HLOOKUP.BB: 1 line, 2 problems"},
       1},
      {"beside an empty backup", "", "", {"HLOOKUP.BB: 0 lines, 0 problems"}, 0},
      {"without a backup", "", nullptr, {"HLOOKUP.BB: 0 lines, 0 problems"}, 0},
  };
  for (const empty_case& c : cases) {
    station s;
    write_file(s.msg("HLOOKUP.BB"), c.lookup);
    if (c.backup) write_file(s.msg("HLOOKUP.OLD"), *c.backup ? crlf({A0, C1}) : "");
    process_result r = run_process(MORSKALE_PATH, {"--check"}, s.home());
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.out, joined(c.out)) << c.name;
  }
}

// A stretch of one key with more wide call fields than the check's table holds: the check still
// ends, finds the repeat of a call from the stretch's start, and takes no other call for one.
TEST(Check, MoreWideCallsOfOneKeyThanItsTableHolds) {
  std::string lookup;
  const int calls = 70000;
  auto wide_call = [](int i) {
    // First, second and seventh character: none a control byte, a blank or a ".", so the
    // seventh belongs to the call. (The lines are not in the layout, and say so.)
    auto byte = [](int n) { return static_cast<char>(33 + n % 200 + (n % 200 >= 13)); };
    return std::string{byte(i / 40000), byte(i / 200 % 200), '0', 'C', 'A', 'L', byte(i % 200)};
  };
  for (int i = 0; i < calls; ++i) lookup += wide_call(i) + "      .TX.USA.NA\r\n";
  lookup += wide_call(0) + "      .OK.USA.NA\r\n";
  station s;
  write_file(s.msg("HLOOKUP.BB"), lookup);
  process_result r = run_process(MORSKALE_PATH, {"--check"}, s.home());
  EXPECT_EQ(r.status, 1);
  std::vector<std::string> repeats;
  std::istringstream out(r.out);
  for (std::string line; std::getline(out, line);) {
    if (line.ends_with('\r')) line.pop_back();  // the Windows programs' CR LF
    if (line.find("repeats the call") != std::string::npos) repeats.push_back(line);
  }
  EXPECT_EQ(repeats,
            std::vector<std::string>{"HLOOKUP.BB:" + std::to_string(calls + 1) +
                                     ": repeats the call \"" + wide_call(0) + "\" of line 1"});
  EXPECT_TRUE(r.out.ends_with(in_program_line_ends("HLOOKUP.BB: " + std::to_string(calls + 1) +
                                                   " lines, " + std::to_string(calls + 2) +
                                                   " problems" + kSortHint + "\n")))
      << r.out.substr(r.out.size() - 200);
}

// Standard output that cannot be written (a full disk) ends the check with status 2, whatever
// it found, and a line on standard error; the station is left as it was.
TEST(Check, StandardOutputThatCannotBeWrittenEndsWithStatusTwo) {
  for (const std::string& lookup : {crlf({A0, B0, C1}), crlf({C1, A0, A0}) + kZ + "hidden"}) {
    station s;
    write_file(s.msg("HLOOKUP.BB"), lookup);
    age(s);
    const station_snapshot before = snapshot_of(s);
    process_result r = run_process_writing_to("/dev/full", MORSKALE_PATH, {"--check"}, s.home());
    EXPECT_EQ(r.status, 2) << visible(lookup);
    // The Windows C library keeps no failed bytes to flush again, so no error number says why.
    const char* wine = std::getenv("STATION_WINE_PROGRAMS");
    EXPECT_EQ(r.err,
              wine && *wine
                  ? "morskale: standard output: not all that was printed could be written\r\n"
                  : "morskale: standard output: No space left on device\n")
        << visible(lookup);
    EXPECT_EQ(changes_between(before, snapshot_of(s)), std::vector<std::string>{});
  }
}

// The file is found in any letter case and named as it is spelled on disk.
TEST(Check, LowerCaseFileName) {
  station s;
  write_file(s.msg("hlookup.bb"), crlf({A0, A0}));
  process_result r = run_process(MORSKALE_PATH, {"--check"}, s.home());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, joined({"hlookup.bb:2: repeats the call \" Q0AAA\" of line 1",
                           "hlookup.bb: 2 lines, 1 problem" + kSortHint}));
  EXPECT_EQ(list_dir(s.msgs()), std::vector<std::string>{"hlookup.bb"});
}

// A station of every country says so, and its records from abroad are records like any other.
TEST(Check, AStationOfEveryCountrySaysSo) {
  station s;
  choose_world_records(s);
  write_file(s.msg("HLOOKUP.BB"), crlf({rec("DB0ABC", ".#BAY.DEU.EU"), C1,
                                        rec("VE3XYZ", ".ON.CAN.NA"), rec(" G4ABC", ".GBR.EU")}));
  process_result r = run_process(MORSKALE_PATH, {"--check"}, s.home());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, joined({"HLOOKUP.BB: 4 lines, 0 problems"}, kWorldRecords));
}

// A message directory that cannot be entered is not checked: the lookup file of the directory
// the check started in is not taken for the station's. Standard error names the directory as a
// run's line does, with the line of MORSKALE.INI that gives it.
TEST(Check, MissingMessageDirectoryIsNotReadable) {
  struct directory_case {
    std::string msgdir_line, err;
  };
  temp_dir d;
  const directory_case cases[] = {
      {"MSGDIR=" + d.path + "/nowhere",
       "morskale: " + d.path + "/nowhere: no such directory (MSGDIR in MORSKALE.INI)\n"},
      {"MSGDIR=", "morskale: no message directory: MSGDIR in MORSKALE.INI is empty\n"},
  };
  write_file(d / "HLOOKUP.BB", crlf({C1, A0}));
  for (const directory_case& c : cases) {
    write_file(d / "MORSKALE.INI", c.msgdir_line + "\r\nHOMEDIR=" + d.path + "\r\n");
    process_result r = run_process(MORSKALE_PATH, {"--check"}, d.path);
    EXPECT_EQ(r.status, 2) << c.msgdir_line;
    EXPECT_EQ(r.out, "") << c.msgdir_line;
    EXPECT_EQ(r.err, in_program_line_ends(c.err)) << c.msgdir_line;
  }
}

// A station with every file of a run, and one with the lookup file alone (where a run would
// create the harvest and the log when it opens them).
TEST(Check, ChangesNothingInTheStation) {
  struct station_case {
    const char* what;
    std::string lookup;
    bool full;
  };
  const station_case cases[] = {
      {"clean, every file", crlf({A0, B0, C1}), true},
      {"problems, every file", crlf({C1, A0, A0, "", "x\ny"}) + kZ + "hidden", true},
      {"clean, the lookup file alone", crlf({A0, B0, C1}), false},
      {"problems, the lookup file alone", crlf({C1, A0}) + kZ + "hidden", false},
  };
  for (const auto& c : cases) {
    station s;
    write_file(s.msg("HLOOKUP.BB"), c.lookup);
    if (c.full) {
      write_file(s.msg("HLOOKUP.OLD"), crlf({A0}));
      write_file(s.msg("LOOKUP.IN"), "R:240415/1532Z 4411@:QX0ABC.#SOCAL.CA.USA.NA\r\n");
      write_file(s.msg("NEWADR.IN"), crlf({B0}));
      write_file(s.msg("MSGNO.FIL"), " 12 \r\n");
    }
    age(s);
    const station_snapshot before = snapshot_of(s);
    process_result r = run_process(MORSKALE_PATH, {"--check"}, s.home());
    EXPECT_LE(r.status, 1) << c.what << r.err;
    EXPECT_NE(r.out.find("HLOOKUP.BB: "), std::string::npos) << c.what;
    EXPECT_EQ(changes_between(before, snapshot_of(s)), std::vector<std::string>{}) << c.what;
  }
}

// No lookup file: status 2, the failure in the station's words (for a missing one, what to do,
// in a run's words), and nothing created.
TEST(Check, UnreadableFilesEndWithStatusTwo) {
  struct unreadable_case {
    const char* name;
    bool settings, lookup_is_directory;
    std::string err;
    bool backup = false;  // an HLOOKUP.OLD is there
  };
  const unreadable_case cases[] = {
      {"no HLOOKUP.BB", true, false,
       "morskale: HLOOKUP.BB: No such file or directory (a new station starts with an empty "
       "HLOOKUP.BB)\n"},
      {"no HLOOKUP.BB, but an hlookup.old", true, false,
       std::string("morskale: HLOOKUP.BB: No such file or directory (hlookup.old is the last "
                   "lookup file: ") +
           windows_copy_or(console_copy_command()) +
           " hlookup.old HLOOKUP.BB to go on from it, or delete hlookup.old to start anew)\n",
       true},
      {"HLOOKUP.BB a directory", true, true, "morskale: HLOOKUP.BB: Path/File access error\n"},
      {"no MORSKALE.INI", false, false, "morskale: MORSKALE.INI: File not found\n"},
  };
  for (const auto& c : cases) {
    station s;
    if (!c.settings) std::remove((s.home() + "/MORSKALE.INI").c_str());
    if (c.lookup_is_directory) make_dir(s.msg("HLOOKUP.BB"));
    if (c.backup) write_file(s.msg("hlookup.old"), "");
    const auto home_before = list_dir(s.home()), msgs_before = list_dir(s.msgs());
    process_result r = run_process(MORSKALE_PATH, {"--check"}, s.home());
    EXPECT_EQ(r.status, 2) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_EQ(r.err, in_program_line_ends(c.err)) << c.name;
    EXPECT_EQ(list_dir(s.home()), home_before) << c.name;
    EXPECT_EQ(list_dir(s.msgs()), msgs_before) << c.name;
  }
}

// The option belongs to morskale alone and stands alone; --help tells of it.
TEST(Check, ArgumentsAroundIt) {
  struct argument_case {
    const char* program;
    std::vector<std::string> args;
    int status;
    std::string out_has, err_has;
  };
  const argument_case cases[] = {
      {TALVIREN_PATH, {"--check"}, 2, "", "usage: talviren [--help | --version | --dry-run]"},
      {MORSKALE_PATH,
       {"--check", "--check"},
       2,
       "",
       "usage: morskale [--help | --version | --check | --dry-run | --sort | --find WHAT | --stale "
       "DAYS | --prune DAYS]"},
      {MORSKALE_PATH, {"--check", "extra"}, 2, "", "usage: morskale"},
      {MORSKALE_PATH, {"--CHECK"}, 2, "", "usage: morskale"},
      {MORSKALE_PATH, {"--help"}, 0, "--check reads HLOOKUP.BB", ""},
  };
  for (const auto& c : cases) {
    station s;
    write_file(s.msg("HLOOKUP.BB"), crlf({A0}));
    const auto home_before = list_dir(s.home()), msgs_before = list_dir(s.msgs());
    process_result r = run_process(c.program, c.args, s.home());
    const std::string label = std::string(c.program) + " " + c.args[0];
    EXPECT_EQ(r.status, c.status) << label;
    EXPECT_NE(r.out.find(c.out_has), std::string::npos) << label << r.out;
    EXPECT_NE(r.err.find(c.err_has), std::string::npos) << label << r.err;
    EXPECT_EQ(list_dir(s.home()), home_before) << label;
    EXPECT_EQ(list_dir(s.msgs()), msgs_before) << label;
  }
  process_result help = run_process(TALVIREN_PATH, {"--help"}, "/");
  EXPECT_EQ(help.out.find("--check"), std::string::npos) << help.out;
}

}  // namespace
