// The whole-file operations beside the channels: a copy holds every byte and is on the disk, and
// a copy that fails leaves none behind and names the file it failed on. Built for Linux and for
// Windows.
#include "file_ops.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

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

}  // namespace
