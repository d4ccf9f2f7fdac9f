// A lookup file that is missing, or empty beside a backup that holds records: the run ends before
// it writes anything and says how to take the backup back; the records are never lost.
#include "missing_lookup_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "update_station.h"

namespace {

const std::string kBackup = crlf({A0, C1, E9});
const char kRestoreWords[] =
    "cp HLOOKUP.OLD HLOOKUP.BB to go on from it, or delete HLOOKUP.OLD to start anew";

struct lookup_case {
  const char* what;
  const char* lookup;  // HLOOKUP.BB; nullptr: missing
  const char* backup;  // HLOOKUP.OLD; nullptr: missing
  bool dry;            // --dry-run
  int status;
  std::string out, err;
};

const std::string kEmpty =
    "morskale: HLOOKUP.BB: empty, while HLOOKUP.OLD is the last lookup file: ";
const std::string kReportEmpty =
    "\r\nInput past end of file in module MORSKALE at address 2B02:001E\r\n";
const std::string kReportMissing = "\r\nFile not found in module MORSKALE at address 2B02:0032\r\n";

TEST(MissingLookupFile, EmptyBesideAFullBackupEndsTheRunBeforeItWritesAnything) {
  const std::string backup = kBackup;
  const lookup_case cases[] = {
      {"an empty HLOOKUP.BB", "", backup.c_str(), false, 1, kReportEmpty,
       kEmpty + kRestoreWords + "\n"},
      {"only line ends and an end mark", "\r\n\r\n\x1a", backup.c_str(), false, 1, kReportEmpty,
       kEmpty + kRestoreWords + "\n"},
      {"a dry run meets it too", "", backup.c_str(), true, 1,
       kReportEmpty + "dry run: a run would fail here; nothing was changed\n",
       kEmpty + kRestoreWords + "\n"},
      {"no HLOOKUP.BB", nullptr, backup.c_str(), false, 1, kReportMissing,
       std::string("morskale: HLOOKUP.BB: No such file or directory (HLOOKUP.OLD is the last "
                   "lookup file: ") +
           kRestoreWords + ")\n"},
  };
  for (const lookup_case& c : cases) {
    update_station s;
    std::remove(s.msg("HLOOKUP.BB").c_str());
    if (c.lookup) write_file(s.msg("HLOOKUP.BB"), c.lookup);
    write_file(s.msg("HLOOKUP.OLD"), c.backup);
    s.harvest({B0, D2});
    write_file(s.msg("NEWADR.IN"), crlf({A0}));
    age(s);
    const station_snapshot before = snapshot_of(s);
    const process_result r =
        run_in_process(morskale_main, s.home(),
                       c.dry ? std::vector<std::string>{"--dry-run"} : std::vector<std::string>{});
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(visible(r.out), visible(c.out)) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
    EXPECT_EQ(changes_between(before, snapshot_of(s)), std::vector<std::string>{}) << c.what;

    // The sysop follows the words: the backup's records and the harvest's are all there.
    write_file(s.msg("HLOOKUP.BB"), *read_file(s.msg("HLOOKUP.OLD")));
    EXPECT_EQ(s.run().status, 0) << c.what;
    EXPECT_EQ(s.file("HLOOKUP.BB"), crlf({A0, B0, C1, D2, E9})) << c.what;
  }
}

// The words name the files as they are spelled on disk, so the command copies the right one.
TEST(MissingLookupFile, TheWordsNameTheFilesAsSpelled) {
  update_station s;
  std::remove(s.msg("HLOOKUP.BB").c_str());
  write_file(s.msg("hlookup.bb"), "");
  write_file(s.msg("hlookup.old"), kBackup);
  s.harvest({B0});
  const process_result r = s.run();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "morskale: hlookup.bb: empty, while hlookup.old is the last lookup file: cp "
            "hlookup.old hlookup.bb to go on from it, or delete hlookup.old to start anew\n");
  EXPECT_EQ(s.file("hlookup.old"), kBackup);
}

// An empty lookup file starts a station when there are no records to lose: without a backup,
// or beside one that is empty itself; the sysop who deletes the backup starts anew so.
TEST(MissingLookupFile, AnEmptyFileWithoutRecordsToLoseIsMergedInto) {
  for (const char* backup : {static_cast<const char*>(nullptr), "", "\r\n"}) {
    update_station s;
    write_file(s.msg("HLOOKUP.BB"), "");
    if (backup) write_file(s.msg("HLOOKUP.OLD"), backup);
    s.harvest({C1, A0});
    const process_result r = s.run();
    EXPECT_EQ(r.status, 0) << visible(backup ? backup : "<none>") << r.err;
    EXPECT_EQ(s.file("HLOOKUP.BB"), crlf({A0, C1}));
    EXPECT_EQ(s.file("HLOOKUP.OLD"), "");
  }
}

}  // namespace
