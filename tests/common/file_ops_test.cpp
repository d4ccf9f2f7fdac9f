// The whole-file operations beside the channels: a copy holds every byte and is on the disk, and
// a copy that fails leaves none behind and names the file it failed on. Built for Linux and for
// Windows.
#include "file_ops.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "scratch_dir.h"

namespace {

class FileOps : public scratch_dir {};

// The seam's calls that the cases below change; each counts or fails as its case asks.
int g_syncs = 0;
int g_failing = 0;  // the error the changed call fails with

int counting_sync(int fd) {
  ++g_syncs;
  return real_file_system().sync(fd);
}
long failing_read(int, void*, unsigned long) {
  return -g_failing;
}
long half_write(int fd, const void* bytes, unsigned long n) {
  return real_file_system().write(fd, bytes, n / 2);
}
int failing_sync(int) {
  return -g_failing;
}

// Several of the copy's blocks, and every byte value, those the channels read apart included
// (CR, LF, NUL, Ctrl-Z).
std::string every_byte_many_times() {
  std::string bytes;
  for (int i = 0; i < 300000; ++i) bytes.push_back(static_cast<char>(i * 7 % 256));
  return bytes;
}

TEST_F(FileOps, ACopyHoldsEveryByteAndIsSynced) {
  const std::string bytes = every_byte_many_times();
  put("FROM.BB", bytes);
  real_file_system_on_exit restore;
  g_syncs = 0;
  fs.sync = counting_sync;
  copy_file("from.bb", "TO.OLD");  // found whatever its letter case
  EXPECT_EQ(g_syncs, 1);
  EXPECT_TRUE(contents("TO.OLD") == bytes);
  EXPECT_TRUE(contents("FROM.BB") == bytes);
  EXPECT_TRUE(file_present("TO.OLD"));
}

TEST_F(FileOps, ACopyThatFailsLeavesNoCopy) {
  struct copy_case {
    const char* what;
    void (*change)();  // the seam's call to change, or nullptr
    int error;
    int want;
    const char* on;  // the file the failure names
  };
  const copy_case cases[] = {
      {"no such file", nullptr, 0, kFileNotFound, "NOWHERE"},
      {"a read fails", [] { fs.read = failing_read; }, EIO, kDiskMediaError, "FROM.BB"},
      {"a write stores part of its bytes", [] { fs.write = half_write; }, 0, kDiskFull, "TO.OLD"},
      {"the sync fails", [] { fs.sync = failing_sync; }, EIO, kDiskMediaError, "TO.OLD"},
  };
  for (const auto& c : cases) {
    put("FROM.BB", every_byte_many_times());
    Failure got;
    {
      real_file_system_on_exit restore;
      g_failing = c.error;
      if (c.change) c.change();
      try {
        copy_file(c.change ? "FROM.BB" : "NOWHERE", "TO.OLD");
      } catch (const Failure& f) {
        got = f;
      }
    }
    EXPECT_EQ(got.number, c.want) << c.what;
    EXPECT_EQ(std::string(got.subject), c.on) << c.what;
    EXPECT_FALSE(stdfs::exists(root_ / "TO.OLD")) << c.what;
    EXPECT_FALSE(file_present("TO.OLD")) << c.what;
  }
  // A copy never goes over a file that is there: that file keeps its bytes.
  put("TO.OLD", "keep");
  EXPECT_EQ(failure_of([] { copy_file("FROM.BB", "TO.OLD"); }), kPathFileAccessError);
  EXPECT_EQ(contents("TO.OLD"), "keep");
}

#ifndef _WIN32
// The permission bits, owner and group of a file, as the system shows them.
struct shown_permissions {
  unsigned mode;
  long long owner, group;
  bool operator==(const shown_permissions&) const = default;
};
shown_permissions permissions_of(const char* name) {
  struct stat st;
  EXPECT_EQ(::stat(name, &st), 0) << name;
  return {static_cast<unsigned>(st.st_mode) & 07777u, st.st_uid, st.st_gid};
}
std::ostream& operator<<(std::ostream& o, const shown_permissions& p) {
  return o << std::oct << p.mode << std::dec << " " << p.owner << ":" << p.group;
}

// Another owner and group than the run's: a root run (as CI's) may give them; another run may
// give neither, and keeps its own.
constexpr long long kStationOwner = 4242, kStationGroup = 4343;

// Under umask 077, as a cron job may run: "OLD" is 0640 of the station's owner and group, as a
// BBS in that group reads it; "NEW" is made 0600 of the run's user.
class FilePermissions : public FileOps {
 protected:
  void SetUp() override {
    FileOps::SetUp();
    saved_umask_ = ::umask(077);
    put("OLD", "old\r\n");
    ::chmod("OLD", 0640);
    root_run_ = ::chown("OLD", kStationOwner, kStationGroup) == 0;
    put("NEW", "new\r\n");
  }
  void TearDown() override {
    ::umask(saved_umask_);
    FileOps::TearDown();
  }
  // What "NEW" must show once it has taken "OLD"'s permissions.
  shown_permissions old_ones() const {
    return root_run_ ? shown_permissions{0640, kStationOwner, kStationGroup}
                     : shown_permissions{0640, ::geteuid(), ::getegid()};
  }
  mode_t saved_umask_ = 0;
  bool root_run_ = false;
};

TEST_F(FilePermissions, TheNewFileTakesTheOldOnesModeOwnerAndGroup) {
  ASSERT_EQ(permissions_of("NEW").mode, 0600u);
  take_permissions_of("old", "NEW");  // found whatever its letter case
  EXPECT_EQ(permissions_of("NEW"), old_ones());
  EXPECT_EQ(contents("NEW"), "new\r\n");
  // A copy has its source's.
  copy_file("OLD", "COPY");
  EXPECT_EQ(permissions_of("COPY"), old_ones());
  EXPECT_EQ(contents("COPY"), "old\r\n");
  // Without an old file the umask decides, as without the call.
  put("FRESH", "x");
  take_permissions_of("NOWHERE", "FRESH");
  EXPECT_EQ(permissions_of("FRESH").mode, 0600u);
}

// What the seam's calls give when they fail. An owner or group the run may not give (EPERM, a
// run that is not root) is no failure: the group alone is tried, then the file keeps the run's;
// the mode holds all the same. Any other failure ends the run, on the file it was on: a lookup
// file that the BBS could not read would be no lookup file to it.
int g_owner_calls = 0;
int owner_refused(int, long long, long long) {
  ++g_owner_calls;
  return -EPERM;
}
int only_the_group(int fd, long long owner, long long group) {
  ++g_owner_calls;
  return owner >= 0 ? -EPERM : real_file_system().set_owner(fd, owner, group);
}
int owner_fails(int, long long, long long) {
  return -EIO;
}
int mode_fails(int, unsigned) {
  return -EPERM;
}
int look_fails(const char* name, file_permissions* out) {
  return std::string(name) == "OLD" ? -EIO : real_file_system().permissions(name, out);
}
int sync_fails(int) {
  return -ENOSPC;
}

TEST_F(FilePermissions, FailuresOfTheSeam) {
  struct seam_case {
    const char* what;
    void (*change)();
    int want;         // the failure, or 0
    const char* on;   // the file it names
    unsigned mode;    // NEW's mode afterwards
    int owner_calls;  // with a counting set_owner: its calls
  };
  const seam_case cases[] = {
      {"the owner refused", [] { fs.set_owner = owner_refused; }, 0, "", 0640, 2},
      {"only the group given", [] { fs.set_owner = only_the_group; }, 0, "", 0640, 2},
      {"the owner's change fails", [] { fs.set_owner = owner_fails; }, kDiskMediaError, "NEW", 0600,
       0},
      {"the mode refused", [] { fs.set_mode = mode_fails; }, kPermissionDenied, "NEW", 0600, 0},
      {"the old file's permissions cannot be read", [] { fs.permissions = look_fails; },
       kDiskMediaError, "OLD", 0600, 0},
      {"the sync fails", [] { fs.sync = sync_fails; }, kDiskFull, "NEW", 0640, 0},
  };
  for (const auto& c : cases) {
    put("NEW", "new\r\n");
    ::chmod("NEW", 0600);
    if (root_run_) {
      ASSERT_EQ(::chown("NEW", 0, 0), 0);
    }
    g_owner_calls = 0;
    Failure got;
    {
      real_file_system_on_exit restore;
      c.change();
      try {
        take_permissions_of("OLD", "NEW");
      } catch (const Failure& f) {
        got = f;
      }
    }
    EXPECT_EQ(got.number, c.want) << c.what;
    if (c.want) {
      EXPECT_EQ(std::string(got.subject), c.on) << c.what;
    }
    EXPECT_EQ(permissions_of("NEW").mode, c.mode) << c.what;
    EXPECT_EQ(g_owner_calls, c.owner_calls) << c.what;
    if (std::string(c.what) == "only the group given" && root_run_) {
      EXPECT_EQ(permissions_of("NEW").group, kStationGroup) << c.what;
      EXPECT_EQ(permissions_of("NEW").owner, 0) << c.what;
    }
    EXPECT_EQ(contents("NEW"), "new\r\n") << c.what;
  }
}
#endif

}  // namespace
