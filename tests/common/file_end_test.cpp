// A file's end kept before an append and put back after it, through the real seam of each
// system: the file as it was, byte for byte, and on stable storage.
#include "file_end.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <set>

#include "scratch_dir.h"

namespace {

// What the put-back asked of the seam.
struct seam_calls {
  int writes = 0, truncates = 0, file_syncs = 0, directory_syncs = 0, renames = 0;
  std::set<int> directories;  // descriptors opened as directories
};
seam_calls g_calls;

void count_calls() {
  g_calls = seam_calls{};
  fs.open = [](const char* name, open_kind kind) {
    int fd = real_file_system().open(name, kind);
    if (fd >= 0 && kind == open_directory) g_calls.directories.insert(fd);
    return fd;
  };
  fs.write = [](int fd, const void* buf, unsigned long n) {
    ++g_calls.writes;
    return real_file_system().write(fd, buf, n);
  };
  fs.truncate = [](int fd, long length) {
    ++g_calls.truncates;
    return real_file_system().truncate(fd, length);
  };
  fs.sync = [](int fd) {
    ++(g_calls.directories.count(fd) ? g_calls.directory_syncs : g_calls.file_syncs);
    return real_file_system().sync(fd);
  };
  fs.close = [](int fd) {
    g_calls.directories.erase(fd);
    return real_file_system().close(fd);
  };
  fs.rename = [](const char* from, const char* to) {
    ++g_calls.renames;
    return real_file_system().rename(from, to);
  };
}

std::string bytes(long n, char c) {
  return std::string(static_cast<size_t>(n), c);
}

struct put_back_case {
  const char* label;
  std::optional<std::string> before;  // the file before the append; none: missing
  std::vector<std::string> appended;  // lines appended through a channel
  bool cut_after;                     // then the file cut at its Ctrl-Z, as a failed write does
  // The file written afresh as NEWADR.TMP, which then takes its place (a copy, then the cut and
  // the end written back in the copy, two syncs of it and one of the directory), rather than
  // only cut; and the put-back's calls otherwise.
  bool rewritten;
  int truncates, file_syncs, directory_syncs;
};

const put_back_case kPutBackCases[] = {
    {"missing, the append made it",
     std::nullopt,
     {"QX0ABC      .CA.USA.NA"},
     false,
     false,
     0,
     0,
     1},
    {"missing, made empty by the open", std::nullopt, {}, false, false, 0, 0, 1},
    {"empty", "", {"QX0ABC      .CA.USA.NA"}, false, false, 1, 1, 0},
    {"lines", "A0AAA       .TX.USA.NA\r\n", {"QX0ABC      .CA.USA.NA", "B"}, false, false, 1, 1, 0},
    {"lines, nothing appended", "A0AAA       .TX.USA.NA\r\n", {}, false, false, 0, 1, 0},
    {"a Ctrl-Z the append wrote over and past",
     "A\r\n\x1a"
     "after\r\n",
     {"QX0ABC      .CA.USA.NA"},
     false,
     true,
     1,
     2,
     1},
    {"a Ctrl-Z at the 128th byte from the end, bytes after it",
     "A\x1a" + bytes(127, 'z'),
     {"Q"},
     false,
     true,
     1,
     2,
     1},
    {"a Ctrl-Z before the last 128 bytes stays",
     "A\x1a" + bytes(128, 'z'),
     {"Q"},
     false,
     false,
     1,
     1,
     0},
    {"a long file, appended at its end",
     bytes(5000, 'y') + "\r\n",
     {"QX0ABC"},
     false,
     false,
     1,
     1,
     0},
    {"a half line at its end, which the append ends first",
     "A0AAA       .TX",
     {"QX0ABC"},
     false,
     false,
     1,
     1,
     0},
    {"cut at its Ctrl-Z",
     "A\r\n\x1a"
     "after\r\n",
     {"QX0ABC"},
     true,
     true,
     1,
     2,
     1},
};

class FileEnd : public scratch_dir {
 protected:
  void TearDown() override {
    fs = real_file_system();
    scratch_dir::TearDown();
  }
};

TEST_F(FileEnd, PutBackAsItWas) {
  for (const put_back_case& c : kPutBackCases) {
    stdfs::remove(root_ / "NEWADR.IN");
    if (c.before) put("NEWADR.IN", *c.before);
    forget_directory_listing();
    const kept_file_end kept = keep_file_end("NEWADR.IN");
    open_file("NEWADR.IN", mode_append, 1);
    for (const std::string& line : c.appended) write_line(1, line);
    close_file(1);
    if (c.cut_after) stdfs::resize_file(root_ / "NEWADR.IN", c.before->find('\x1a'));
    ASSERT_TRUE(stdfs::exists(root_ / "NEWADR.IN")) << c.label;

    count_calls();
    EXPECT_EQ(failure_of([&] { put_back_file_end("NEWADR.IN", kept, "NEWADR.TMP"); }), 0)
        << c.label;
    fs = real_file_system();
    EXPECT_EQ(contents("NEWADR.IN"), c.before.value_or("<missing>")) << c.label;
    EXPECT_FALSE(stdfs::exists(root_ / "NEWADR.TMP")) << c.label;
    EXPECT_EQ(g_calls.renames, c.rewritten ? 1 : 0) << c.label;
    if (!c.rewritten) {
      EXPECT_EQ(g_calls.writes, 0) << c.label;
    }
    EXPECT_EQ(g_calls.truncates, c.truncates) << c.label;
    EXPECT_EQ(g_calls.file_syncs, c.file_syncs) << c.label;
    EXPECT_EQ(g_calls.directory_syncs, c.directory_syncs) << c.label;
  }
}

// The name is found whatever its letter case, and a file gone since is left gone.
TEST_F(FileEnd, NamesAsTheDiskSpellsThem) {
  put("newadr.in", "A\r\n");
  const kept_file_end kept = keep_file_end("NEWADR.IN");
  EXPECT_TRUE(kept.present);
  EXPECT_EQ(kept.length, 3);
  put("newadr.in", "A\r\nB\r\n");
  put_back_file_end("NEWADR.IN", kept, "NEWADR.TMP");
  EXPECT_EQ(contents("newadr.in"), "A\r\n");
  stdfs::remove(root_ / "newadr.in");
  forget_directory_listing();
  EXPECT_EQ(failure_of([&] { put_back_file_end("NEWADR.IN", kept, "NEWADR.TMP"); }), 0);
  EXPECT_FALSE(stdfs::exists(root_ / "newadr.in"));
  EXPECT_FALSE(stdfs::exists(root_ / "NEWADR.IN"));
}

// A file the seam cannot open, cut or sync raises the system's failure on it.
TEST_F(FileEnd, FailuresOfTheSeam) {
  put("NEWADR.IN", "A\r\n");
  const kept_file_end kept = keep_file_end("NEWADR.IN");
  put("NEWADR.IN", "A\r\nB\r\n");
  fs.truncate = [](int, long) { return -EIO; };
  EXPECT_EQ(failure_of([&] { put_back_file_end("NEWADR.IN", kept, "NEWADR.TMP"); }),
            kDiskMediaError);
  fs = real_file_system();
  fs.sync = [](int) { return -ENOSPC; };
  EXPECT_EQ(failure_of([&] { put_back_file_end("NEWADR.IN", kept, "NEWADR.TMP"); }), kDiskFull);
  fs = real_file_system();
  fs.open = [](const char*, open_kind) { return -EACCES; };
  EXPECT_EQ(failure_of([&] { keep_file_end("NEWADR.IN"); }), kPermissionDenied);
  fs = real_file_system();
  EXPECT_EQ(contents("NEWADR.IN"), "A\r\n");  // the cut was made before the sync failed
}

}  // namespace
