// The rotation and the end of a run: the new lookup file put in place with the old one kept as
// the backup, the harvest used up, and what is kept when a step fails or a file is missing.
#include "rotation.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>

#include "fault_seam.h"
#include "file_system.h"
#include "update_station.h"
#include "work_dir.h"

namespace {

TEST(Rotation, NoLookupFileKeepsTheHarvest) {
  update_station s;
  s.harvest({C1});
  process_result r = s.run();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.substr(0, 26), "\r\nFile not found in module");
  EXPECT_FALSE(file_exists(s.msg("NEWADR.IN")));  // the run found none, and leaves none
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

// The rotation on its own, in the current directory: it puts the files the run names in place,
// with and without second names, and leaves nothing of them behind.
class RotationAlone : public work_dir {};

TEST_F(RotationAlone, PutsTheFilesTheRunNamesInPlace) {
  for (bool second_names : {true, false}) {
    put("HLOOKUP.BB", crlf({A0}));
    put("LOOKUP.IN", crlf({B0, C1, D2}));
    put("MERGED.NEW", crlf({A0, B0}));
    put("UNREAD.TMP", crlf({C1, D2}));
    run_files files;
    files.new_lookup = "MERGED.NEW";
    files.unread_lines = "UNREAD.TMP";
    {
      real_file_system_on_exit restore;
      if (!second_names) fs.link = no_second_names;
      bool replaced = false;
      rotate_lookup_files(files, true, replaced);
      EXPECT_TRUE(replaced) << second_names;
    }
    EXPECT_EQ(names(), (std::vector<std::string>{"HLOOKUP.BB", "HLOOKUP.OLD", "LOOKUP.IN"}))
        << second_names;
    EXPECT_EQ(contents("HLOOKUP.BB"), crlf({A0, B0})) << second_names;
    EXPECT_EQ(contents("HLOOKUP.OLD"), crlf({A0})) << second_names;
    EXPECT_EQ(contents("LOOKUP.IN"), crlf({C1, D2})) << second_names;
    // Without lines left the harvest goes.
    put("MERGED.NEW", crlf({A0, B0, C1}));
    bool replaced = false;
    rotate_lookup_files(files, false, replaced);
    EXPECT_EQ(names(), (std::vector<std::string>{"HLOOKUP.BB", "HLOOKUP.OLD"})) << second_names;
    EXPECT_EQ(contents("HLOOKUP.BB"), crlf({A0, B0, C1})) << second_names;
    EXPECT_EQ(contents("HLOOKUP.OLD"), crlf({A0, B0})) << second_names;
    std::remove((dir_ / "HLOOKUP.OLD").c_str());
  }
}

}  // namespace
