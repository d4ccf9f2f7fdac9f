// The rotation and the end of a run: the new lookup file put in place with the old one kept as
// the backup, the harvest used up, and what is kept when a step fails or a file is missing.
#include "rotation.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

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
       {.op = op_rename, .nth = 1, .error = EIO, .only_on = "HLOOKUP.NEW HLOOKUP.BB"},
       "Path/File access error"},
      {"the backup cannot take the old one's place",
       true,
       {.op = op_rename, .nth = 1, .error = EIO, .only_on = "HLOOKUP.TMP HLOOKUP.OLD"},
       "Disk-media error"},
      {"no second names: the backup cannot be made",
       false,
       {.op = op_open, .nth = 1, .error = EMFILE, .only_on = "HLOOKUP.TMP"},
       "Too many files"},
      {"no second names: the backup cannot be written",
       false,
       {.op = op_write, .nth = 1, .error = ENOSPC, .only_on = "HLOOKUP.TMP"},
       "Disk full"},
      {"no second names: the new lookup file cannot take its place",
       false,
       {.op = op_rename, .nth = 1, .error = EIO, .only_on = "HLOOKUP.NEW HLOOKUP.BB"},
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
      EXPECT_TRUE(fault_met()) << c.what;
    }
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.what << r.out;
    EXPECT_EQ(s.file("HLOOKUP.BB"), crlf({A0, E9})) << c.what;
    EXPECT_EQ(s.file("LOOKUP.IN"), crlf({C1})) << c.what;
    EXPECT_FALSE(file_exists(s.msg("HLOOKUP.TMP"))) << c.what;
    // The next run, without the fault, finishes the job.
    EXPECT_EQ(s.run().status, 0) << c.what;
    EXPECT_EQ(s.file("HLOOKUP.BB"), crlf({A0, C1, E9})) << c.what;
    EXPECT_EQ(s.file("HLOOKUP.OLD"), crlf({A0, E9})) << c.what;
  }
}

// A rename that refuses to put a file over an existing one: a file system without an atomic
// replace.
int rename_without_replace(const char* from, const char* to) {
  struct stat st;
  if (::stat(to, &st) == 0) return -EEXIST;
  return real_file_system().rename(from, to);
}

// The backup is a second name of the old lookup file; where none can be made, a copy of it; and
// where the file system has no atomic replace, the old file is deleted before the new one is
// renamed into its place. Each way ends with the same files.
TEST(Rotation, TheBackupIsASecondNameOfTheOldFileOrACopyOfIt) {
  struct way_case {
    const char* what;
    bool second_names;
    bool atomic_replace;
    nlink_t backup_links;  // names of the backup's file after the run
  };
  const way_case cases[] = {
      {"second names", true, true, 1},
      {"no second names", false, true, 1},
      {"no second names, no atomic replace", false, false, 1},
  };
  for (const auto& c : cases) {
    update_station s;
    s.lookup({A0});
    s.harvest({C1});
    write_file(s.msg("HLOOKUP.OLD"), "the run before's\r\n");
    process_result r;
    {
      real_file_system_on_exit restore;
      install_fault_seam();
      if (!c.second_names) fs.link = no_second_names;
      if (!c.atomic_replace) fs.rename = rename_without_replace;
      r = s.run();
      EXPECT_EQ(call_count(op_link), c.second_names ? 1 : 0) << c.what;
    }
    EXPECT_EQ(r.status, 0) << c.what << visible(r.out);
    EXPECT_EQ(s.file("HLOOKUP.BB"), crlf({A0, C1})) << c.what;
    EXPECT_EQ(s.file("HLOOKUP.OLD"), crlf({A0})) << c.what;
    struct stat st;
    ASSERT_EQ(::stat(s.msg("HLOOKUP.OLD").c_str(), &st), 0);
    EXPECT_EQ(st.st_nlink, c.backup_links) << c.what;
    EXPECT_EQ(list_dir(s.msgs()),
              (std::vector<std::string>{"HEARD.DAT", "HLOOKUP.BB", "HLOOKUP.OLD", "NEWADR.IN"}))
        << c.what;
  }
}

// A lookup file or backup that the run may not delete or replace ends the run with a line that
// names it and says why, never "File exists" or "File not found" for it: before anything is
// written where the system shows it beforehand (the read-only attribute, a file another
// program holds, a directory the run may not change), otherwise at the rotation with the lookup
// file and the harvest kept. The errors are those each system's seam gives: EROFS and EBUSY from
// the Windows seam's look at the file (its read-only attribute, a sharing violation), EBUSY and
// EACCES from its delete and replace (ERROR_SHARING_VIOLATION, ERROR_ACCESS_DENIED), EACCES,
// EPERM and EROFS from POSIX.
long g_checks = 0;
int read_only_after_the_first_look(const char* name) {
  return ++g_checks > 3 ? -EROFS : real_file_system().check_replaceable(name);
}

TEST(Rotation, ALookupFileTheRunMayNotChangeSaysSo) {
  const std::string before_run =
      "\r\nPermission denied in module MORSKALE at address 2B02:0019\r\n";
  const std::string at_rotation =
      "\r\nPermission denied in module MORSKALE at address 2B02:003C\r\n";
  const std::string read_only = "read-only, so the run may not replace or delete it\n";
  const std::string in_use = "in use by another program, so the run may not replace or delete it\n";
  const std::string not_changed =
      "read-only to this run (it or its directory may not be changed), so the run may not "
      "replace or delete it\n";
  struct refusal_case {
    const char* what;
    fault_plan fault;
    bool attribute_set_later;  // the seam's look finds the file read-only once the run is on
    std::string report, err;
  };
  const refusal_case cases[] = {
      {"HLOOKUP.BB read-only",
       {op_check, 1, EROFS},
       false,
       before_run,
       "morskale: HLOOKUP.BB: " + read_only},
      {"HLOOKUP.OLD read-only",
       {op_check, 2, EROFS},
       false,
       before_run,
       "morskale: HLOOKUP.OLD: " + read_only},
      {"LOOKUP.IN read-only",
       {op_check, 3, EROFS},
       false,
       before_run,
       "morskale: LOOKUP.IN: " + read_only},
      {"HLOOKUP.BB held by another program",
       {op_check, 1, EBUSY},
       false,
       before_run,
       "morskale: HLOOKUP.BB: " + in_use},
      {"the message directory may not be changed",
       {op_check, 1, EACCES},
       false,
       before_run,
       "morskale: HLOOKUP.BB: " + not_changed},
      {"HLOOKUP.OLD held when it is replaced",
       {.op = op_rename, .nth = 1, .error = EBUSY, .only_on = "HLOOKUP.TMP HLOOKUP.OLD"},
       false,
       at_rotation,
       "morskale: HLOOKUP.OLD: " + in_use},
      {"HLOOKUP.OLD may not be replaced",
       {.op = op_rename, .nth = 1, .error = EPERM, .only_on = "HLOOKUP.TMP HLOOKUP.OLD"},
       false,
       at_rotation,
       "morskale: HLOOKUP.OLD: " + not_changed},
      {"HLOOKUP.OLD made read-only during the run",
       {.op = op_rename, .nth = 1, .error = EACCES, .only_on = "HLOOKUP.TMP HLOOKUP.OLD"},
       true,
       at_rotation,
       "morskale: HLOOKUP.OLD: " + read_only},
      {"HLOOKUP.BB held when it is replaced",
       {.op = op_rename, .nth = 1, .error = EBUSY, .only_on = "HLOOKUP.NEW HLOOKUP.BB"},
       false,
       at_rotation,
       "morskale: HLOOKUP.BB: " + in_use},
      {"HLOOKUP.BB made read-only during the run",
       {.op = op_rename, .nth = 1, .error = EACCES, .only_on = "HLOOKUP.NEW HLOOKUP.BB"},
       true,
       at_rotation,
       "morskale: HLOOKUP.BB: " + read_only},
      {"HLOOKUP.BB on a file system remounted read-only",
       {.op = op_rename, .nth = 1, .error = EROFS, .only_on = "HLOOKUP.NEW HLOOKUP.BB"},
       false,
       at_rotation,
       "morskale: HLOOKUP.BB: " + read_only},
  };
  for (const auto& c : cases) {
    update_station s;
    s.lookup({A0, E9});
    s.harvest({C1});
    write_file(s.msg("HLOOKUP.OLD"), crlf({A0}));
    age(s);
    const station_snapshot before = snapshot_of(s);
    process_result r;
    {
      real_file_system_on_exit restore;
      install_fault_seam(c.fault);
      g_checks = 0;
      if (c.attribute_set_later) fs.check_replaceable = read_only_after_the_first_look;
      r = s.run();
      EXPECT_TRUE(fault_met()) << c.what;
    }
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(visible(r.out), visible(c.report)) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
    EXPECT_EQ(s.file("HLOOKUP.BB"), crlf({A0, E9})) << c.what;
    EXPECT_EQ(s.file("LOOKUP.IN"), crlf({C1})) << c.what;
    if (c.report == before_run) {
      EXPECT_EQ(changes_between(before, snapshot_of(s)), std::vector<std::string>{}) << c.what;
      // A dry run meets it at the same point.
      real_file_system_on_exit restore;
      install_fault_seam(c.fault);
      process_result dry = run_in_process(morskale_main, s.home(), {"--dry-run"});
      EXPECT_EQ(visible(dry.out),
                visible(c.report + "dry run: a run would fail here; nothing was changed\n"))
          << c.what;
      EXPECT_EQ(dry.err, c.err) << c.what;
    }
    // Once it may be changed again, the next run finishes the job.
    EXPECT_EQ(s.run().status, 0) << c.what;
    EXPECT_EQ(s.file("HLOOKUP.BB"), crlf({A0, C1, E9})) << c.what;
    EXPECT_EQ(s.file("HLOOKUP.OLD"), crlf({A0, E9})) << c.what;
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
            (std::vector<std::string>{"HEARD.DAT", "NEWADR.IN", "hlookup.bb", "hlookup.old"}));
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
