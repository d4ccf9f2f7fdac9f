// What a run that goes through says on standard error, and the words of a failure that names a
// setting: a table of stations, each with its files, the program's status and its words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lookup_records.h"
#include "station_dir.h"

namespace {

const std::string kHeardFileStarted =
    "morskale: HEARD.DAT: not found; the heard file is started anew\n";

// MORSKALE.INI of `s` with `msgdir_line` first and `homedir_line` second ("" for the station's
// own directories).
void settings(const station& s, const std::string& msgdir_line, const std::string& homedir_line) {
  write_file(
      s.home() + "/MORSKALE.INI",
      (msgdir_line.empty() ? "MSGDIR=" + directory_for_programs(s.msgs()) : msgdir_line) + "\r\n" +
          (homedir_line.empty() ? "HOMEDIR=" + directory_for_programs(s.home()) : homedir_line) +
          "\r\n");
}

const std::string kLongDirectory = "/" + std::string(121, 'd');

struct words_case {
  const char* what;
  bool talviren;
  std::string msgdir_line, homedir_line;
  int harvest_lines;  // records for LOOKUP.IN
  int status;
  std::string err;      // LF line ends; CR LF on Windows
  std::string out_has;  // "" for nothing on standard output
  bool work_done;       // the run's work is done: the harvest merged, the counter written
};

const words_case kCases[] = {
    {"harvest lines left for the next run", false, "", "", 2994, 0,
     "morskale: 2,494 harvest lines left for the next run\n", "", true},
    {"one harvest line left", false, "", "", 501, 0,
     "morskale: 1 harvest line left for the next run\n", "", true},
    {"a full intake with nothing left says nothing", false, "", "", 500, 0, "", "", true},
    {"a home directory that is not there", false, "", "HOMEDIR=no-such-home", 3, 0,
     "morskale: no-such-home: no such directory (HOMEDIR in MORSKALE.INI); the run's work is "
     "done\n",
     "", true},
    {"talviren: a home directory that is not there", true, "", "HOMEDIR=no-such-home", 0, 0,
     "talviren: no-such-home: no such directory (HOMEDIR in MORSKALE.INI); the run's work is "
     "done\n",
     "", true},
    {"a home directory without a label", false, "", "no-such-home", 3, 0,
     "morskale: no-such-home: no such directory (the second line of MORSKALE.INI); the run's "
     "work is done\n",
     "", true},
    {"a home directory with a trailing blank, quoted", false, "", "HOMEDIR=\"no-such-home \"", 3, 0,
     "morskale: \"no-such-home \": no such directory (HOMEDIR in MORSKALE.INI); the run's work "
     "is done\n",
     "", true},
    {"both: lines left, then the home directory", false, "", "HOMEDIR=no-such-home", 510, 0,
     "morskale: 10 harvest lines left for the next run\nmorskale: no-such-home: no such "
     "directory (HOMEDIR in MORSKALE.INI); the run's work is done\n",
     "", true},
    {"a home directory too long for the command line", false, "", "HOMEDIR=" + kLongDirectory, 3, 1,
     "morskale: HOMEDIR in MORSKALE.INI is longer than 121 characters\n",
     "\r\nIllegal function call in module MORSKALE at address 2B02:0046\r\n", true},
    {"talviren: a home directory too long", true, "", "HOMEDIR=" + kLongDirectory, 0, 1,
     "talviren: HOMEDIR in MORSKALE.INI is longer than 121 characters\n",
     "Illegal function call in line ", true},
    {"a message directory too long for the command line", false, "MSGDIR=" + kLongDirectory, "", 3,
     1, "morskale: MSGDIR in MORSKALE.INI is longer than 121 characters\n",
     "\r\nIllegal function call in module MORSKALE at address 2B02:0014\r\n", false},
    {"talviren: a message directory too long", true, "MSGDIR=" + kLongDirectory, "", 0, 1,
     "talviren: MSGDIR in MORSKALE.INI is longer than 121 characters\n",
     "Illegal function call in line ", false},
    {"a message directory with a leading blank, quoted", false, "MSGDIR=  no-such-msgs", "", 3, 1,
     "morskale: \" no-such-msgs\": no such directory (MSGDIR in MORSKALE.INI)\n",
     "\r\nPath not found in module MORSKALE at address 2B02:0014\r\n", false},
};

TEST(RunWords, WhatARunSaysOnStandardError) {
  for (const auto& c : kCases) {
    station s;
    settings(s, c.msgdir_line, c.homedir_line);
    write_file(s.msg("HLOOKUP.BB"), crlf({A0}));
    write_file(s.msg("HLOOKUP.OLD"), crlf({A0}));  // a first update's "DEL" would complain
    if (c.harvest_lines > 0)
      write_file(s.msg("LOOKUP.IN"), crlf(numbered_records(c.harvest_lines, 5, ".CA.USA.NA")));
    process_result r = run_process(c.talviren ? TALVIREN_PATH : MORSKALE_PATH, {}, s.home());
    EXPECT_EQ(r.status, c.status) << c.what << visible(r.out);
    // A finished updater run on a station without a heard file starts one, and says so first.
    const bool heard_file_started = !c.talviren && c.work_done;
    EXPECT_EQ(visible(r.err),
              visible(in_program_line_ends(
                  (heard_file_started ? kHeardFileStarted : std::string()) + c.err)))
        << c.what;
    if (c.out_has.empty())
      EXPECT_EQ(r.out, "") << c.what;
    else
      EXPECT_NE(r.out.find(c.out_has), std::string::npos) << c.what << visible(r.out);
    // The run's work is done before its last step, the switch home; without the message
    // directory nothing of the station is touched.
    if (c.talviren) {
      EXPECT_EQ(file_exists(s.msg("MSGNO.FIL")), c.work_done) << c.what;
      continue;
    }
    const int left = c.harvest_lines > 500 ? c.harvest_lines - 500 : 0;
    if (c.work_done) {
      EXPECT_EQ(lines_of(read_file(s.msg("HLOOKUP.BB")).value_or("")).size(),
                1u + static_cast<size_t>(c.harvest_lines - left))
          << c.what;
      EXPECT_EQ(lines_of(read_file(s.msg("LOOKUP.IN")).value_or("")).size(),
                static_cast<size_t>(left))
          << c.what;
    } else {
      EXPECT_EQ(read_file(s.msg("HLOOKUP.BB")), crlf({A0})) << c.what;
      EXPECT_FALSE(file_exists(s.msg("NEWADR.IN"))) << c.what;
    }
  }
}

}  // namespace
