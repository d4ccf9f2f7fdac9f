// Both programs, in-process, on a station whose files a BBS daemon reads through their group
// (`chmod 640`, `chgrp bbs`), run under umask 077 as a cron job may be: every file a run puts in
// another's place keeps that file's permission bits, owner and group, night after night, so the
// BBS can always read them. CI runs as root, which may give any owner and group; another user's
// run keeps the mode, and the owner and group where it may give them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ostream>
#include <string>
#include <vector>

#include "fault_seam.h"
#include "file_system.h"
#include "morskale.h"
#include "station_dir.h"
#include "talviren.h"

namespace {

struct shown_permissions {
  unsigned mode;
  long long owner, group;
  bool operator==(const shown_permissions&) const = default;
};
std::ostream& operator<<(std::ostream& o, const shown_permissions& p) {
  return o << std::oct << p.mode << std::dec << " " << p.owner << ":" << p.group;
}

shown_permissions permissions_of(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return {0, -1, -1};
  return {static_cast<unsigned>(st.st_mode) & 07777u, st.st_uid, st.st_gid};
}

// The station's owner and group (the BBS's), other than the run's.
constexpr long long kBbsOwner = 4242, kBbsGroup = 4343;

std::string route(const std::string& call) {
  return "R:240415/1532Z 4411@:" + call + ".#SOCAL.CA.USA.NA [Anytown] Z:92001";
}
std::string record(const std::string& call6, const std::string& address) {
  return call6 + std::string(6, ' ') + address;
}

class StationPermissions : public ::testing::Test {
 protected:
  void SetUp() override { saved_umask_ = ::umask(077); }
  void TearDown() override {
    ::umask(saved_umask_);
    fs = real_file_system();
  }
  // Gives the file the BBS's mode, owner and group; false when this run may not give them.
  bool give_to_bbs(const std::string& path, unsigned mode) {
    ::chmod(path.c_str(), mode);
    return ::chown(path.c_str(), kBbsOwner, kBbsGroup) == 0;
  }
  // What a file given to the BBS with `mode` shows.
  shown_permissions bbs(unsigned mode) const {
    return root_run_ ? shown_permissions{mode, kBbsOwner, kBbsGroup}
                     : shown_permissions{mode, ::geteuid(), ::getegid()};
  }
  std::string file(const station& s, const std::string& name) const {
    return read_file(s.msg(name)).value_or("<missing>");
  }
  // The station's files, given to the BBS: a counter, a lookup file and its backup, a log.
  void set_up(const station& s) {
    write_file(s.msg("MSGNO.FIL"), " 1 \r\n");
    write_file(s.msg("HLOOKUP.BB"), crlf({record(" Q5DDD", ".NY.USA.NA")}));
    write_file(s.msg("HLOOKUP.OLD"), crlf({}));
    write_file(s.msg("NEWADR.IN"), crlf({record(" Q4CCC", ".TX.USA.NA")}));
    root_run_ = true;
    for (const char* name : {"MSGNO.FIL", "HLOOKUP.BB", "HLOOKUP.OLD", "NEWADR.IN"})
      root_run_ &= give_to_bbs(s.msg(name), 0640);
  }
  mode_t saved_umask_ = 0;
  bool root_run_ = false;
};

int no_second_names(const char*, const char*) {
  return -EPERM;
}

// A week of hourly harvests and nightly updates, with second names (the backup a hard link) and
// without (a copy): after every run each station file the BBS reads is 0640 of its owner and
// group, whichever file the run put in its place.
TEST_F(StationPermissions, AWeekOfRunsKeepsEveryFileReadableToTheBbs) {
  for (bool second_names : {true, false}) {
    const std::string way = second_names ? "second names: " : "copies: ";
    station s;
    set_up(s);
    real_file_system_on_exit restore;
    if (!second_names) fs.link = no_second_names;
    int message = 1;
    for (int day = 0; day < 7; ++day) {
      for (int hour = 0; hour < 3; ++hour) {
        const std::string call = "QX" + std::to_string(day) + "A" + char('A' + hour) + "A";
        write_file(s.msg("BB" + std::to_string(message++) + ".MSG"),
                   crlf({route(call), "", "text"}));
        const process_result r = run_in_process(talviren_main, s.home());
        ASSERT_EQ(r.status, 0) << way << "day " << day << visible(r.out + r.err);
        EXPECT_EQ(permissions_of(s.msg("MSGNO.FIL")), bbs(0640)) << way << "day " << day;
      }
      const process_result r = run_in_process(morskale_main, s.home());
      ASSERT_EQ(r.status, 0) << way << "day " << day << visible(r.out + r.err);
      for (const char* name : {"HLOOKUP.BB", "HLOOKUP.OLD", "NEWADR.IN", "MSGNO.FIL"})
        EXPECT_EQ(permissions_of(s.msg(name)), bbs(0640)) << way << name << " on day " << day;
      EXPECT_NE(file(s, "HLOOKUP.BB").find("QX" + std::to_string(day) + "ACA"), std::string::npos)
          << way << "day " << day;
    }
    // A harvest file the updater removed is made again by the harvester: with the umask.
    EXPECT_EQ(permissions_of(s.msg("LOOKUP.IN")).mode, 0u) << way << "LOOKUP.IN is gone";
  }
}

// The lines a full intake did not read become the next LOOKUP.IN, which keeps the harvest's
// mode, owner and group; the first run of a station, without a counter, makes it with the umask.
TEST_F(StationPermissions, TheUnreadLinesKeepTheHarvestsPermissions) {
  station s;
  set_up(s);
  std::vector<std::string> harvest;
  for (int i = 0; i < 600; ++i) {
    char call[8];
    std::snprintf(call, sizeof call, " Q%d%c%cX", i % 10, 'A' + i / 260, 'A' + i / 10 % 26);
    harvest.push_back(record(call, ".CA.USA.NA"));
  }
  write_file(s.msg("LOOKUP.IN"), crlf(harvest));
  give_to_bbs(s.msg("LOOKUP.IN"), 0660);
  ASSERT_EQ(run_in_process(morskale_main, s.home()).status, 0);
  ASSERT_NE(file(s, "LOOKUP.IN"), "<missing>");
  EXPECT_LT(file(s, "LOOKUP.IN").size(), crlf(harvest).size());
  EXPECT_EQ(permissions_of(s.msg("LOOKUP.IN")), bbs(0660));
  EXPECT_EQ(permissions_of(s.msg("HLOOKUP.BB")), bbs(0640));

  station fresh;
  write_file(fresh.msg("BB1.MSG"), crlf({route("QX0AAA"), "", "text"}));
  ASSERT_EQ(run_in_process(talviren_main, fresh.home()).status, 0);
  EXPECT_EQ(permissions_of(fresh.msg("MSGNO.FIL")),
            (shown_permissions{0600, ::geteuid(), ::getegid()}));
}

// A failure to give the new file the old one's mode is a failed run: status 1 and the station as
// it was (a counter or a lookup file that the BBS could not read is worse than one not moved
// on). A log put back by writing it afresh keeps its permissions too.
TEST_F(StationPermissions, AModeThatCannotBeSetFailsTheRunAndChangesNothing) {
  struct failing_case {
    const char* what;
    int (*entry)(int, const char* const*);
    fault_plan fault;
    const char* message;
  };
  const failing_case cases[] = {
      {"talviren: the mode of MSGNO.TMP",
       talviren_main,
       {.op = op_set_mode, .nth = 1, .error = EIO},
       "Disk-media error"},
      {"morskale: the mode of HLOOKUP.NEW",
       morskale_main,
       {.op = op_set_mode, .nth = 1, .error = EPERM},
       "Permission denied"},
      {"morskale: the owner of HLOOKUP.NEW, on a failing disk",
       morskale_main,
       {.op = op_set_owner, .nth = 1, .error = EIO},
       "Disk-media error"},
      // Every second name refused with a disk error: the run fails at its backup and puts back
      // the log, whose Ctrl-Z it wrote over, by writing it afresh.
      {"morskale: the log written afresh", morskale_main, {.link_error = EIO}, "Disk-media error"},
  };
  for (const auto& c : cases) {
    station s;
    set_up(s);
    write_file(s.msg("NEWADR.IN"), crlf({record(" Q4CCC", ".TX.USA.NA")}) + "\x1a");
    give_to_bbs(s.msg("NEWADR.IN"), 0640);
    write_file(s.msg("BB1.MSG"), crlf({route("QX0AAA"), "", "text"}));
    write_file(s.msg("LOOKUP.IN"), crlf({route("QX1BBB")}));
    const std::vector<std::string> names = {"MSGNO.FIL", "HLOOKUP.BB", "HLOOKUP.OLD", "NEWADR.IN"};
    std::vector<std::string> before;
    for (const std::string& name : names) before.push_back(file(s, name));
    process_result r;
    {
      real_file_system_on_exit restore;
      install_fault_seam(c.fault);
      r = run_in_process(c.entry, s.home());
      remove_fault_seam();
    }
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.what << visible(r.out);
    for (size_t i = 0; i < names.size(); ++i) {
      EXPECT_EQ(visible(file(s, names[i])), visible(before[i])) << c.what << ": " << names[i];
      EXPECT_EQ(permissions_of(s.msg(names[i])), bbs(0640)) << c.what << ": " << names[i];
    }
    EXPECT_EQ(list_dir(s.msgs()), (std::vector<std::string>{"BB1.MSG", "HLOOKUP.BB", "HLOOKUP.OLD",
                                                            "LOOKUP.IN", "MSGNO.FIL", "NEWADR.IN"}))
        << c.what;
  }
}

}  // namespace
