// `morskale --dry-run` through the built program: it leaves every byte and every time of the
// station as it was, prints exactly the records a real run then appends to NEWADR.IN, and where
// a run would fail it fails the same way and says so.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "lookup_records.h"
#include "station_dir.h"

namespace {

const std::string kExample = std::string(TESTS_SOURCE_DIR) + "/../../examples/station";

std::string route(const std::string& call, const std::string& address) {
  return "R:240415/1532Z 4411@:" + call + address + " [Anytown] Z:92001";
}

// The line before the summary on a station of the USA alone, and what it says of a line from
// abroad.
const std::string kUsaRecords =
    "records: stations in the USA (RECORDS=WORLD in MORSKALE.INI makes records for every "
    "country)";
const std::string kAbroad =
    "a station outside the USA (RECORDS=WORLD in MORSKALE.INI makes records for it)";

// The system's directory for temporary files, for one dry run: a fresh directory that TMPDIR
// names while the object lives, so that what the dry run leaves there can be seen.
struct scratch_parent {
  temp_dir dir;
  std::string saved;
  bool had;
  scratch_parent() {
    const char* old = std::getenv("TMPDIR");
    had = old != nullptr;
    if (had) saved = old;
    setenv("TMPDIR", dir.path.c_str(), 1);
  }
  ~scratch_parent() {
    if (had)
      setenv("TMPDIR", saved.c_str(), 1);
    else
      unsetenv("TMPDIR");
  }
};

// True when the programs are the Windows build under wine: it makes its scratch files in the
// user's temporary folder, which TMPDIR does not name, and wine keeps its own files in TMPDIR.
bool windows_programs() {
  const char* folder = std::getenv("STATION_WINE_PROGRAMS");
  return folder && *folder;
}

process_result dry_run(const station& s) {
  scratch_parent tmp;
  process_result r = run_process(MORSKALE_PATH, {"--dry-run"}, s.home());
  if (!windows_programs()) {
    EXPECT_EQ(list_dir(tmp.dir.path), std::vector<std::string>{}) << "scratch files left behind";
  }
  return r;
}

// The lines of standard output, split at the programs' line end (LF; CR LF on Windows, where a
// line without its CR is kept with the LF that ends it, so that it cannot pass).
std::vector<std::string> out_lines(const std::string& out) {
  std::vector<std::string> lines;
  const std::string end_of_line = in_program_line_ends("\n");
  size_t from = 0;
  for (size_t end; (end = out.find(end_of_line, from)) != std::string::npos;
       from = end + end_of_line.size())
    lines.push_back(out.substr(from, end - from));
  if (from < out.size()) lines.push_back(out.substr(from));
  return lines;
}

// --- stations ---

struct station_case {
  const char* what;
  void (*build)(station&);
};

void full_station(station& s) {
  write_file(s.msg("HLOOKUP.BB"), crlf({A0, C1, E9}));
  write_file(s.msg("HLOOKUP.OLD"), crlf({A0, E9}));
  write_file(s.msg("LOOKUP.IN"), crlf({route("Q0AAA", ".#NOCAL.CA.USA.NA"), B0, "not a route line",
                                       C1, route("QX7ZZZ", ".#SOCAL.CA.USA.EU")}));
  write_file(s.msg("NEWADR.IN"), crlf({E9}));
  write_file(s.msg("MSGNO.FIL"), " 12 \r\n");
}

const station_case kStations[] = {
    {"every file of a run", full_station},
    {"no LOOKUP.IN and no NEWADR.IN",
     [](station& s) {
       write_file(s.msg("HLOOKUP.BB"), crlf({A0, C1}));
     }},
    {"no NEWADR.IN",
     [](station& s) {
       write_file(s.msg("HLOOKUP.BB"), crlf({A0, C1}));
       write_file(s.msg("LOOKUP.IN"), crlf({B0, D2}));
     }},
    {"a stale LOOKUP.TMP and HLOOKUP.NEW",
     [](station& s) {
       full_station(s);
       write_file(s.msg("LOOKUP.TMP"), crlf({"left by a crash"}));
       write_file(s.msg("HLOOKUP.NEW"), "half a fi");
     }},
    {"a full intake, with lines left for the next run",
     [](station& s) {
       write_file(s.msg("HLOOKUP.BB"), crlf({A0, E9}));
       write_file(s.msg("LOOKUP.IN"), crlf(numbered_records(620, 5, ".CA.USA.NA")));
       write_file(s.msg("NEWADR.IN"), "");
     }},
    {"names in lower case",
     [](station& s) {
       write_file(s.msg("hlookup.bb"), crlf({A0, E9}));
       write_file(s.msg("lookup.in"), crlf({C1}));
       write_file(s.msg("newadr.in"), crlf({B0}));
     }},
    {"a lookup file larger than the buffers, written out on the way",
     [](station& s) {
       write_file(s.msg("HLOOKUP.BB"), crlf(numbered_records(8000, 5, ".CA.USA.NA")));
       write_file(s.msg("LOOKUP.IN"), crlf({A0, E9}));
     }},
};

TEST(DryRun, ChangesNoByteAndNoTimeOfTheStation) {
  for (const auto& c : kStations) {
    station s;
    c.build(s);
    age(s);
    const station_snapshot before = snapshot_of(s);
    process_result r = dry_run(s);
    EXPECT_EQ(r.status, 0) << c.what << visible(r.out) << r.err;
    EXPECT_EQ(r.err, "") << c.what;
    ASSERT_FALSE(r.out.empty()) << c.what;
    EXPECT_EQ(out_lines(r.out).back().rfind("dry run: ", 0), 0u) << c.what << r.out;
    EXPECT_EQ(changes_between(before, snapshot_of(s)), std::vector<std::string>{}) << c.what;
  }
}

// What a dry run prints, next to what a real run on the same station then does.
struct compared_case {
  const char* what;
  void (*build)(station&);
  const char* summary;
};

const compared_case kCompared[] = {
    {"every file of a run", full_station,
     "dry run: 1 added, 1 changed, 1 equal, 0 repeats left out, 2 route lines dropped, 0 lines "
     "left for the next run"},
    {"no LOOKUP.IN",
     [](station& s) {
       write_file(s.msg("HLOOKUP.BB"), crlf({A0, C1}));
     },
     "dry run: 0 added, 0 changed, 0 equal, 0 repeats left out, 0 route lines dropped, 0 lines "
     "left for the next run"},
    {"repeats, in the lines and at the tail",
     [](station& s) {
       write_file(s.msg("HLOOKUP.BB"), crlf({A0, D2}));
       write_file(s.msg("LOOKUP.IN"), crlf({rec(" Q1CCC", ".NJ.USA.NA"), C1, E9, B0,
                                            rec(" Q9EEE", ".ID.USA.NA"), "R:junk"}));
     },
     "dry run: 3 added, 0 changed, 0 equal, 2 repeats left out, 1 route line dropped, 0 lines "
     "left for the next run"},
    {"a full intake",
     [](station& s) {
       write_file(s.msg("HLOOKUP.BB"), crlf({A0, E9}));
       write_file(s.msg("LOOKUP.IN"), crlf(numbered_records(621, 5, ".CA.USA.NA")));
     },
     "dry run: 500 added, 0 changed, 0 equal, 0 repeats left out, 0 route lines dropped, 121 lines "
     "left for the next run"},
    {"the example station, once harvested",
     [](station& s) {
       copy_tree(kExample + "/msgs", s.msgs());
       EXPECT_EQ(run_process(TALVIREN_PATH, {}, s.home()).status, 0);
     },
     "dry run: 12 added, 3 changed, 4 equal, 0 repeats left out, 3 route lines dropped, 0 lines "
     "left for the next run"},
};

TEST(DryRun, PrintsTheRecordsARunThenAppendsToTheLog) {
  for (const auto& c : kCompared) {
    station s;
    c.build(s);
    const std::string lookup_before = read_file(s.msg("HLOOKUP.BB")).value_or("");
    const std::string log_before = read_file(s.msg("NEWADR.IN")).value_or("");
    process_result dry = dry_run(s);
    ASSERT_EQ(dry.status, 0) << c.what << visible(dry.out);
    std::vector<std::string> printed = out_lines(dry.out);
    ASSERT_FALSE(printed.empty()) << c.what;
    EXPECT_EQ(printed.back(), c.summary) << c.what;
    printed.pop_back();
    // Before it, what the run would write to the heard file, and the records the station keeps.
    ASSERT_FALSE(printed.empty()) << c.what;
    EXPECT_TRUE(printed.back().starts_with("dry run: HEARD.DAT: ")) << c.what << dry.out;
    printed.pop_back();
    ASSERT_FALSE(printed.empty()) << c.what;
    EXPECT_EQ(printed.back(), kUsaRecords) << c.what;
    printed.pop_back();
    // The harvest lines that gave no record come last, one "- <line>  (<why>)" each.
    size_t dropped = 0;
    for (; !printed.empty() && printed.back().starts_with("- "); printed.pop_back()) ++dropped;
    EXPECT_NE(std::string(c.summary).find(", " + std::to_string(dropped) + " route line"),
              std::string::npos)
        << c.what << dry.out;

    process_result run = run_process(MORSKALE_PATH, {}, s.home());
    ASSERT_EQ(run.status, 0) << c.what << visible(run.out);
    const std::string log_after = read_file(s.msg("NEWADR.IN")).value_or("");
    ASSERT_TRUE(log_after.starts_with(log_before)) << c.what;
    const std::vector<std::string> appended = lines_of(log_after.substr(log_before.size()));
    const std::vector<std::string> old_lines = lines_of(lookup_before);
    const std::vector<std::string> new_lines = lines_of(read_file(s.msg("HLOOKUP.BB")).value());
    auto holds = [](const std::vector<std::string>& v, const std::string& line) {
      return std::find(v.begin(), v.end(), line) != v.end();
    };

    // One printed line for every appended one, in the same order: "+ <record>" for a record
    // the old lookup file did not hold by its first seven characters, "~ <record>  (was:
    // <line>)" for one whose line the new lookup file no longer holds.
    ASSERT_EQ(printed.size(), appended.size()) << c.what << dry.out;
    for (size_t i = 0; i < appended.size(); ++i) {
      const std::string& record = appended[i];
      EXPECT_TRUE(holds(new_lines, record)) << c.what << ": " << record;
      if (printed[i].starts_with("~ ")) {
        const std::string head = "~ " + record + "  (was: ";
        ASSERT_TRUE(printed[i].starts_with(head) && printed[i].ends_with(")"))
            << c.what << ": " << printed[i] << " for " << record;
        const std::string was = printed[i].substr(head.size(), printed[i].size() - head.size() - 1);
        EXPECT_TRUE(holds(old_lines, was)) << c.what << ": " << was;
        EXPECT_FALSE(holds(new_lines, was)) << c.what << ": " << was;
        EXPECT_EQ(was.substr(0, 7), record.substr(0, 7)) << c.what;
      } else {
        EXPECT_EQ(printed[i], "+ " + record) << c.what;
        for (const std::string& line : old_lines)
          EXPECT_NE(line.substr(0, 7), record.substr(0, 7)) << c.what << ": " << record;
      }
    }
    // "lines left for the next run" is what the run left in LOOKUP.IN.
    const std::string left = read_file(s.msg("LOOKUP.IN")).value_or("");
    EXPECT_NE(
        std::string(c.summary).find(", " + std::to_string(lines_of(left).size()) +
                                    (lines_of(left).size() == 1 ? " line left" : " lines left")),
        std::string::npos)
        << c.what;
  }
}

// Where a run fails, the dry run fails at the same point with the same report and the same line
// on standard error, then says so; nothing of the station changes.
TEST(DryRun, FailsWhereARunFailsAndChangesNothing) {
  struct failing_case {
    const char* what;
    void (*build)(station&);
    const char* report;
    // The case puts a symbolic link in the station. Under wine a Windows program sees such a
    // link as the file it names (Windows links are reparse points, tested on the seam itself).
    bool unix_link = false;
  };
  const failing_case cases[] = {
      {"no HLOOKUP.BB", [](station& s) { write_file(s.msg("LOOKUP.IN"), crlf({B0})); },
       "\r\nFile not found in module MORSKALE at address 2B02:0032\r\n"},
      {"HLOOKUP.BB with LF-only line ends, after a record was logged",
       [](station& s) {
         write_file(s.msg("HLOOKUP.BB"), crlf({A0, C1}) + D2 + "\n" + E9 + "\n");
         write_file(s.msg("LOOKUP.IN"), crlf({B0}));
       },
       "\r\nBad file mode in module MORSKALE at address 2B02:0032\r\n"},
      {"LOOKUP.IN with LF-only line ends",
       [](station& s) {
         write_file(s.msg("HLOOKUP.BB"), crlf({A0}));
         write_file(s.msg("LOOKUP.IN"), B0 + "\n" + C1 + "\n");
       },
       "\r\nBad file mode in module MORSKALE at address 2B02:001E\r\n"},
      {"LOOKUP.IN a directory",
       [](station& s) {
         write_file(s.msg("HLOOKUP.BB"), crlf({A0}));
         make_dir(s.msg("LOOKUP.IN"));
       },
       "\r\nPath/File access error in module MORSKALE at address 2B02:0019\r\n"},
      {"NEWADR.IN a directory",
       [](station& s) {
         write_file(s.msg("HLOOKUP.BB"), crlf({A0}));
         make_dir(s.msg("NEWADR.IN"));
       },
       "\r\nPath/File access error in module MORSKALE at address 2B02:0032\r\n"},
      // The files a run opens for writing are opened by the dry run too, and a link is never
      // written through.
      {"LOOKUP.IN a symbolic link",
       [](station& s) {
         write_file(s.msg("HLOOKUP.BB"), crlf({A0}));
         write_file(s.home() + "/harvest", crlf({B0}));
         ASSERT_EQ(symlink("../harvest", s.msg("LOOKUP.IN").c_str()), 0);
       },
       "\r\nPath/File access error in module MORSKALE at address 2B02:001E\r\n", true},
      {"NEWADR.IN a symbolic link",
       [](station& s) {
         write_file(s.msg("HLOOKUP.BB"), crlf({A0}));
         write_file(s.msg("LOOKUP.IN"), crlf({B0}));
         write_file(s.home() + "/log", crlf({C1}));
         ASSERT_EQ(symlink("../log", s.msg("NEWADR.IN").c_str()), 0);
       },
       "\r\nPath/File access error in module MORSKALE at address 2B02:0032\r\n", true},
      // A run deletes a HLOOKUP.NEW left in the station and makes it afresh; a directory of that
      // name cannot be deleted.
      {"HLOOKUP.NEW a directory",
       [](station& s) {
         write_file(s.msg("HLOOKUP.BB"), crlf({A0}));
         write_file(s.msg("LOOKUP.IN"), crlf({B0}));
         make_dir(s.msg("HLOOKUP.NEW"));
       },
       "\r\nPath/File access error in module MORSKALE at address 2B02:0032\r\n"},
      {"a full intake with a line holding an LF among the unread lines",
       [](station& s) {
         write_file(s.msg("HLOOKUP.BB"), crlf({A0}));
         write_file(s.msg("LOOKUP.IN"), crlf(numbered_records(510, 5, ".CA.USA.NA")) + "x\ny\r\n");
       },
       "\r\nBad file mode in module MORSKALE at address 2B02:001E\r\n"},
  };
  for (const auto& c : cases) {
    if (c.unix_link && windows_programs()) continue;
    station dry_station, run_station;
    c.build(dry_station);
    c.build(run_station);
    age(dry_station);
    const station_snapshot before = snapshot_of(dry_station);
    process_result dry = dry_run(dry_station);
    EXPECT_EQ(dry.status, 1) << c.what;
    EXPECT_EQ(visible(dry.out),
              visible(in_program_line_ends(
                  std::string(c.report) + "dry run: a run would fail here; nothing was changed\n")))
        << c.what;
    EXPECT_EQ(changes_between(before, snapshot_of(dry_station)), std::vector<std::string>{})
        << c.what;

    process_result run = run_process(MORSKALE_PATH, {}, run_station.home());
    EXPECT_EQ(run.status, 1) << c.what;
    EXPECT_EQ(visible(run.out), visible(c.report)) << c.what;
    EXPECT_EQ(dry.err, run.err) << c.what;
    EXPECT_NE(dry.err, "") << c.what;
  }
}

// Each harvest line that gave no record is listed as read, in harvest order, with the reason
// it was dropped, after the records a run would log; a run on the station then drops the same.
TEST(DryRun, ListsEachDroppedLineWithItsReason) {
  station s;
  write_file(s.msg("HLOOKUP.BB"), crlf({A0, E9}));
  write_file(s.msg("LOOKUP.IN"),
             crlf({"R:930101/1200Z @:G0ABC.#LDN.GBR.EU", "R:930101/1200Z @:G0ABC.#LDN.EU",
                   route("Q1CCC", ".NY.USA.NA"), "r:930101/1200Z @:Q2DDD.OH.USA",
                   "R:930101/1200Z @:Q2DDD.OH.USA [Veskor]", "R:930101/1200Z @:",
                   "R:930101/1200Z @:QX0ABC.#SOCAL.CA.NA", B0, "R:930101/1200Z\t@:QX0ABC [ANYTOWN]",
                   "R:930101/1200Z @:Q0.TX.USA", "R:930101/1200Z @:QXABC.TX.USA", "",
                   "R:9." + std::string(32744, 'X') + ".CA.USA"}));
  process_result dry = dry_run(s);
  EXPECT_EQ(dry.status, 0) << dry.err;
  EXPECT_EQ(dry.err, "");
  EXPECT_EQ(
      out_lines(dry.out),
      (std::vector<std::string>{
          "+ " + B0,
          "+ " + C1,
          "- R:930101/1200Z @:G0ABC.#LDN.GBR.EU  (" + kAbroad + ")",
          "- R:930101/1200Z @:G0ABC.#LDN.EU  (a continent other than North America)",
          "- r:930101/1200Z @:Q2DDD.OH.USA  (not a route line)",
          "- R:930101/1200Z @:Q2DDD.OH.USA [Veskor]  (holds \"VESKOR\" (left out by design))",
          "- R:930101/1200Z @:  (no station after \"@\")",
          "- R:930101/1200Z @:QX0ABC.#SOCAL.CA.NA  (no \".USA.\" (a station outside the USA))",
          "- R:930101/1200Z<09>@:QX0ABC [ANYTOWN]  (no state found)",
          "- R:930101/1200Z @:Q0.TX.USA  (a call too short)",
          "- R:930101/1200Z @:QXABC.TX.USA  (a call without a digit in second or third place)",
          "-   (not a route line)",
          "- R:9." + std::string(32744, 'X') + ".CA.USA  (a line too long to make a record)",
          kUsaRecords,
          "dry run: HEARD.DAT: not found; a run starts it anew with 4 entries",
          std::string("dry run: 2 added, 0 changed, 0 equal, 0 repeats left out, ") +
              "11 route lines dropped, 0 lines left for the next run",
      }));
  process_result run = run_process(MORSKALE_PATH, {}, s.home());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(read_file(s.msg("NEWADR.IN")), crlf({B0, C1}));
}

// However many lines are dropped, the first 100 of each reason are listed, in harvest order,
// and the rest of each reason counted on one line, grouped as the summary's counts are.
TEST(DryRun, ListsTheFirstHundredDroppedLinesOfEachReasonAndCountsTheRest) {
  station s;
  write_file(s.msg("HLOOKUP.BB"), crlf({A0, E9}));
  std::vector<std::string> harvest;
  std::vector<std::string> continent, not_route;
  for (int i = 0; i < 1334; ++i) {
    continent.push_back("R:930101/1200Z @:G" + std::to_string(i) + "ABC.#LDN.GBR.EU");
    harvest.push_back(continent.back());
    if (i % 10 == 0) {
      not_route.push_back("not a route line " + std::to_string(i));
      harvest.push_back(not_route.back());
    }
    if (i == 700) harvest.push_back(B0);
    if (i == 1000) harvest.push_back("R:930101/1200Z @:Q0.TX.USA");
  }
  write_file(s.msg("LOOKUP.IN"), crlf(harvest));
  process_result dry = dry_run(s);
  ASSERT_EQ(dry.status, 0) << dry.err;
  std::vector<std::string> want = {"+ " + B0};
  // The first 100 of each, in harvest order: all 100 from abroad come before the
  // 100th line that is no route line, and the short call comes after both lists are full.
  for (size_t i = 0, c = 0, n = 0; c < 100 || n < 100; ++i) {
    if (c < 100) want.push_back("- " + continent[c++] + "  (" + kAbroad + ")");
    if (i % 10 == 0 && n < 100) want.push_back("- " + not_route[n++] + "  (not a route line)");
  }
  want.push_back("- R:930101/1200Z @:Q0.TX.USA  (a call too short)");
  want.push_back("... and 34 more (not a route line)");
  want.push_back("... and 1,234 more (" + kAbroad + ")");
  want.push_back(kUsaRecords);
  want.push_back("dry run: HEARD.DAT: not found; a run starts it anew with 3 entries");
  want.push_back(
      "dry run: 1 added, 0 changed, 0 equal, 0 repeats left out, 1,469 route lines dropped, 0 "
      "lines left for the next run");
  EXPECT_EQ(out_lines(dry.out), want);
}

// However many lookup-file lines repeat a harvested call, the first 100 are listed where the
// merge leaves them out and the rest counted on one line; the run leaves out every one of them.
TEST(DryRun, ListsTheFirstHundredLeftOutLookupLinesAndCountsTheRest) {
  station s;
  const std::string moved = rec(" Q0AAA", ".#NOCAL.CA.USA.NA");
  std::vector<std::string> lookup = {A0};
  for (int i = 0; i < 1334; ++i)
    lookup.push_back(rec(" Q0AAA", ".#N" + std::to_string(i) + ".CA.USA.NA"));
  lookup.push_back(E9);
  write_file(s.msg("HLOOKUP.BB"), crlf(lookup));
  write_file(s.msg("LOOKUP.IN"), crlf({moved}));
  process_result dry = dry_run(s);
  ASSERT_EQ(dry.status, 0) << dry.err;
  std::vector<std::string> want = {"~ " + moved + "  (was: " + A0 + ")"};
  for (size_t i = 1; i <= 100; ++i)
    want.push_back("- " + lookup[i] + "  (repeats the call of line 1)");
  want.push_back("... and 1,234 more (each repeats the call of an earlier line)");
  want.push_back(kUsaRecords);
  want.push_back(
      "dry run: 0 added, 1 changed, 0 equal, 0 repeats left out, 0 route lines dropped, 0 "
      "lines left for the next run");
  // The heard file a run starts follows the lookup file as merged: two calls, two entries.
  want.insert(want.end() - 1, "dry run: HEARD.DAT: not found; a run starts it anew with 2 entries");
  EXPECT_EQ(out_lines(dry.out), want);
  process_result run = run_process(MORSKALE_PATH, {}, s.home());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(read_file(s.msg("HLOOKUP.BB")), crlf({moved, E9}));
  EXPECT_EQ(lines_of(read_file(s.msg("HEARD.DAT")).value_or("")).size(), 2u);
}

// A station of every country makes records from abroad and says so; one of the USA alone
// drops those lines with its words for them, and its files are what they always were.
TEST(DryRun, AStationOfEveryCountryAndOneOfTheUsaAlone) {
  const std::string germany = "R:261230/1532Z 4411@:DB0ABC.#BAY.DEU.EURO [Muenchen]";
  const std::string saskatchewan = "R:261230/1532Z 17@:VE5ABC.SK.CAN.NOAM";
  const std::string no_country = "R:261230/1532Z @:DB0ABC.#BAY.EURO";
  const std::string DB = rec("DB0ABC", ".#BAY.DEU.EU");
  const std::string VE = rec("VE5ABC", ".SK.CAN.NA");
  struct scope_case {
    bool world;
    std::vector<std::string> printed, log, lookup;
  };
  const scope_case cases[] = {
      {true,
       {"+ " + DB, "+ " + C1, "+ " + VE,
        "- " + no_country + "  (an address without a country and continent)",
        "records: stations of every country (RECORDS=WORLD in MORSKALE.INI)",
        std::string("dry run: 3 added, 0 changed, 0 equal, 0 repeats left out, 1 route line "
                    "dropped, 0 lines ") +
            "left for the next run"},
       {DB, C1, VE},
       {A0, DB, C1, VE, E9}},
      {false,
       {"+ " + C1, "- " + germany + "  (" + kAbroad + ")",
        "- " + saskatchewan + "  (" + kAbroad + ")",
        "- " + no_country + "  (a continent other than North America)", kUsaRecords,
        std::string("dry run: 1 added, 0 changed, 0 equal, 0 repeats left out, 3 route lines "
                    "dropped, 0 lines ") +
            "left for the next run"},
       {C1},
       {A0, C1, E9}},
  };
  for (const scope_case& c : cases) {
    station s;
    if (c.world) choose_world_records(s);
    write_file(s.msg("HLOOKUP.BB"), crlf({A0, E9}));
    write_file(s.msg("LOOKUP.IN"),
               crlf({germany, saskatchewan, route("Q1CCC", ".NY.USA.NA"), no_country}));
    process_result dry = dry_run(s);
    EXPECT_EQ(dry.status, 0) << dry.err;
    // Before its summary, what the run would write to the heard file: all of the lookup file's
    // calls, new.
    std::vector<std::string> printed = c.printed;
    printed.insert(printed.end() - 1, "dry run: HEARD.DAT: not found; a run starts it anew with " +
                                          std::to_string(c.lookup.size()) + " entries");
    EXPECT_EQ(out_lines(dry.out), printed) << c.world;
    process_result run = run_process(MORSKALE_PATH, {}, s.home());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(read_file(s.msg("NEWADR.IN")), crlf(c.log)) << c.world;
    EXPECT_EQ(read_file(s.msg("HLOOKUP.BB")), crlf(c.lookup)) << c.world;
  }
}

TEST(DryRun, WithoutALookupFileTheStderrLineNamesIt) {
  station s;
  process_result r = dry_run(s);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, in_program_line_ends("morskale: HLOOKUP.BB: No such file or directory (a new "
                                        "station starts with an empty HLOOKUP.BB)\n"));
  EXPECT_EQ(list_dir(s.msgs()), std::vector<std::string>{});  // a run would have made NEWADR.IN
}

// Without a directory for its scratch files the dry run cannot work: status 2, its own words,
// and the station untouched.
TEST(DryRun, ScratchFilesThatCannotBeMadeAreItsOwnFailure) {
  if (windows_programs()) GTEST_SKIP() << "the Windows build does not take TMPDIR";
  station s;
  full_station(s);
  age(s);
  const station_snapshot before = snapshot_of(s);
  const char* old = std::getenv("TMPDIR");
  const std::string saved = old ? old : "";
  setenv("TMPDIR", (s.home() + "/no-such-directory").c_str(), 1);
  process_result r = run_process(MORSKALE_PATH, {"--dry-run"}, s.home());
  if (old)
    setenv("TMPDIR", saved.c_str(), 1);
  else
    unsetenv("TMPDIR");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "dry run: its own scratch files could not be written; nothing was changed\n");
  const std::string head = "morskale: " + s.home() + "/no-such-directory/morskale-dry-run.";
  EXPECT_TRUE(r.err.starts_with(head) && r.err.ends_with(": No such file or directory\n")) << r.err;
  EXPECT_EQ(changes_between(before, snapshot_of(s)), std::vector<std::string>{});
}

// Standard output that cannot be written (a full disk) ends the dry run with status 2 and a line
// on standard error; its scratch files go, and the station is left as it was.
TEST(DryRun, StandardOutputThatCannotBeWrittenEndsWithStatusTwo) {
  station s;
  full_station(s);
  age(s);
  const station_snapshot before = snapshot_of(s);
  process_result r;
  {
    scratch_parent tmp;
    r = run_process_writing_to("/dev/full", MORSKALE_PATH, {"--dry-run"}, s.home());
    if (!windows_programs()) {
      EXPECT_EQ(list_dir(tmp.dir.path), std::vector<std::string>{});
    }
  }
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, windows_programs()
                       ? "morskale: standard output: not all that was printed could be written\r\n"
                       : "morskale: standard output: No space left on device\n");
  EXPECT_EQ(changes_between(before, snapshot_of(s)), std::vector<std::string>{});
}

TEST(DryRun, TheOptionStandsAloneAndHelpTellsOfIt) {
  station s;
  full_station(s);
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--dry-run", "--dry-run"},
                                               {"--dry-run", "--check"},
                                               {"--DRY-RUN"}}) {
    process_result r = run_process(MORSKALE_PATH, args, s.home());
    EXPECT_EQ(r.status, 2) << args[0];
    EXPECT_EQ(r.err, in_program_line_ends("usage: morskale [--help | --version | --check | "
                                          "--dry-run | --sort | --find WHAT | --stale DAYS | "
                                          "--prune DAYS]  (a run takes no arguments)\n"))
        << args[0];
  }
  EXPECT_NE(run_process(MORSKALE_PATH, {"--help"}, s.home()).out.find("--dry-run does"),
            std::string::npos);
  process_result t = run_process(TALVIREN_PATH, {"--dry-run", "--dry-run"}, s.home());
  EXPECT_EQ(t.status, 2);
  EXPECT_EQ(t.err, in_program_line_ends("usage: talviren [--help | --version | --dry-run]  (a run "
                                        "takes no arguments)\n"));
}

}  // namespace
