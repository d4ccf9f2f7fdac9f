// The real file-system table: the contract that each system's implementation keeps, at the seam
// (errno values) and as the failures the programs report. Built for Linux and for Windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "scratch_dir.h"

namespace {

const file_system& real() {
  return real_file_system();
}

// A path as the bytes the programs would hand the seam (UTF-8 on Windows, see the seam).
std::string bytes_of(const stdfs::path& p) {
  std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

// The scratch directory holds a file "F" ("x" CR LF) and a directory "D"; nothing is named "X".
class RealFileSystem : public scratch_dir {
 protected:
  void SetUp() override {
    scratch_dir::SetUp();
    put("F", "x\r\n");
    stdfs::create_directory(root_ / "D");
  }
  std::string read_all(int fd) {
    std::string got;
    char buf[64];
    long n;
    while ((n = real().read(fd, buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
    EXPECT_EQ(n, 0);
    return got;
  }
  std::vector<std::string> listing(const char* directory, int* result) {
    std::vector<std::string> names;
    *result = real().list_directory(
        directory,
        [](void* context, const char* name, bool) {
          static_cast<std::vector<std::string>*>(context)->push_back(name);
        },
        &names);
    std::sort(names.begin(), names.end());
    return names;
  }
};

// Opening a station file, and the failure the program meets then or at its first read or write.
struct open_case {
  const char* label;
  const char* name;
  channel_mode mode;
  int want;  // failure number; 0 when the file opens and its first line reads or writes
};

const open_case kOpenCases[] = {
    {"file for input", "F", mode_input, 0},
    {"file for output", "F", mode_output, 0},
    {"file for append", "F", mode_append, 0},
    {"missing file for input", "X", mode_input, kFileNotFound},
    {"missing file for output is created", "X", mode_output, 0},
    {"missing file for append is created", "X", mode_append, 0},
    {"missing directory part, input", "NOWHERE/X", mode_input, kPathNotFound},
    {"missing directory part, output", "NOWHERE/X", mode_output, kPathNotFound},
    {"a file as directory part", "F/X", mode_input, kPathNotFound},
    {"directory for input", "D", mode_input, kPathFileAccessError},
    {"directory for output", "D", mode_output, kPathFileAccessError},
    {"directory for append", "D", mode_append, kPathFileAccessError},
#ifdef _WIN32
    // A device name opens no file, in any folder: refused before anything is read or written.
    {"a device for input", "./NUL", mode_input, kPathFileAccessError},
    {"a device for output", "./NUL", mode_output, kPathFileAccessError},
    {"a device for append", "./CON", mode_append, kPathFileAccessError},
    {"backslash directory part", "NOWHERE\\X", mode_input, kPathNotFound},
    {"file in a directory, backslash", "D\\X", mode_output, 0},
#endif
};

TEST_F(RealFileSystem, OpeningStationFiles) {
  for (const auto& c : kOpenCases) {
    int got = failure_of([&] {
      open_file(c.name, c.mode, 1);
      if (c.mode == mode_input)
        EXPECT_EQ(read_line(1), "x") << c.label;
      else
        write_line(1, "y");
      close_file(1);
    });
    abandon_all_channels();
    EXPECT_EQ(got, c.want) << c.label << ": " << failure_message(got);
  }
  // Output cut the file before its line, append wrote after it.
  EXPECT_EQ(contents("F"), "y\r\ny\r\n");
  EXPECT_EQ(contents("X"), "y\r\ny\r\n");
  EXPECT_TRUE(stdfs::is_directory(root_ / "D"));
}

TEST_F(RealFileSystem, ReadsToTheEndThenGivesNothing) {
  int fd = real().open("F", open_reading);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(read_all(fd), "x\r\n");
  char c;
  EXPECT_EQ(real().read(fd, &c, 1), 0);
  EXPECT_EQ(real().seek(fd, 1, 0), 1);
  EXPECT_EQ(read_all(fd), "\r\n");
  EXPECT_EQ(real().seek(fd, 0, 1), 3);  // from the end: the size
  EXPECT_EQ(real().close(fd), 0);
}

TEST_F(RealFileSystem, TruncateKeepsTheFilePosition) {
  int fd = real().open("X", open_writing);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(real().write(fd, "abcdef", 6), 6);
  EXPECT_EQ(real().truncate(fd, 3), 0);
  ASSERT_EQ(real().write(fd, "Z", 1), 1);  // still at 6: the gap reads as NUL bytes
  EXPECT_EQ(real().close(fd), 0);
  EXPECT_EQ(contents("X"), std::string("abc\0\0\0Z", 7));
}

// A file for writing is always made new: a name that is taken, by anything, is refused and the
// file under it keeps its bytes. Updating never cuts a file, and a file with a second name (a
// hard link) is not updated, so a file under another name is never written through.
TEST_F(RealFileSystem, WritingMakesANewFileAndUpdatingNeverCuts) {
  EXPECT_EQ(real().open("F", open_writing), -EEXIST);
  EXPECT_EQ(real().open("D", open_writing), -EEXIST);
  EXPECT_EQ(contents("F"), "x\r\n");
  put("X", "keep");
  int fd = real().open("X", open_updating);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(real().write(fd, "K", 1), 1);
  EXPECT_EQ(real().close(fd), 0);
  EXPECT_EQ(contents("X"), "Keep");

  ASSERT_EQ(real().link("F", "G"), 0);
  EXPECT_EQ(real().open("G", open_updating), -EMLINK);
  EXPECT_EQ(real().open("F", open_updating), -EMLINK);
  EXPECT_EQ(real().open("G", open_writing), -EEXIST);
  fd = real().open("G", open_reading);  // reading is another matter
  ASSERT_GE(fd, 0);
  EXPECT_EQ(read_all(fd), "x\r\n");
  EXPECT_EQ(real().close(fd), 0);
  EXPECT_EQ(contents("F"), "x\r\n");
  EXPECT_EQ(failure_message(failure_from_system_error(EMLINK)),
            std::string("Path/File access error"));
#ifndef _WIN32
  stdfs::create_symlink("F", root_ / "L");
  stdfs::create_symlink("NOWHERE", root_ / "DL");
  EXPECT_EQ(real().open("L", open_writing), -EEXIST);
  EXPECT_EQ(real().open("DL", open_writing), -EEXIST);
  EXPECT_EQ(real().open("L", open_updating), -ELOOP);
  EXPECT_FALSE(stdfs::exists(root_ / "NOWHERE"));
#endif
  EXPECT_EQ(contents("F"), "x\r\n");
}

// What the system shows beforehand about deleting or replacing a file: a directory is never
// deleted as a file; a file may be, and a missing one is no obstacle.
TEST_F(RealFileSystem, WhatKeepsAFileFromBeingReplaced) {
  EXPECT_EQ(real().check_replaceable("F"), 0);
  EXPECT_EQ(real().check_replaceable("X"), 0);
  EXPECT_EQ(real().check_replaceable("D"), -EISDIR);
  EXPECT_EQ(failure_message(failure_from_system_error(EISDIR)),
            std::string("Path/File access error"));
#ifdef _WIN32
  // The read-only attribute refuses a delete; so does another program's handle that does not
  // share deletion. Both are "Permission denied".
  stdfs::permissions(root_ / "F", stdfs::perms::owner_write, stdfs::perm_options::remove);
  EXPECT_EQ(real().check_replaceable("F"), -EROFS);
  EXPECT_EQ(real().unlink("F"), -EACCES);
  stdfs::permissions(root_ / "F", stdfs::perms::owner_write, stdfs::perm_options::add);
  EXPECT_EQ(real().check_replaceable("F"), 0);
  const std::wstring held = (root_ / "F").wstring();
  HANDLE h = CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(real().check_replaceable("F"), -EBUSY);
  EXPECT_EQ(real().unlink("F"), -EBUSY);
  CloseHandle(h);
  EXPECT_EQ(failure_message(failure_from_system_error(EBUSY)), std::string("Permission denied"));
  EXPECT_EQ(real().check_replaceable("F"), 0);
  EXPECT_EQ(contents("F"), "x\r\n");
  // A file with the read-only attribute is neither appended to, nor replaced, nor deleted: each
  // is refused as a write to it is, "Permission denied", and the file keeps its bytes and its
  // attribute. It may still be read.
  put("G", "new\r\n");
  stdfs::permissions(root_ / "F", stdfs::perms::owner_write, stdfs::perm_options::remove);
  EXPECT_EQ(real().open("F", open_updating), -EACCES);
  EXPECT_EQ(real().rename("G", "F"), -EACCES);
  EXPECT_EQ(real().unlink("F"), -EACCES);
  EXPECT_EQ(failure_message(failure_from_system_error(EACCES)), std::string("Permission denied"));
  int fd = real().open("F", open_reading);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(read_all(fd), "x\r\n");
  EXPECT_EQ(real().close(fd), 0);
  EXPECT_EQ(contents("G"), "new\r\n");
  EXPECT_EQ(GetFileAttributesW((root_ / "F").wstring().c_str()) & FILE_ATTRIBUTE_READONLY,
            DWORD{FILE_ATTRIBUTE_READONLY});
  stdfs::permissions(root_ / "F", stdfs::perms::owner_write, stdfs::perm_options::add);
  EXPECT_EQ(real().rename("G", "F"), 0);
  EXPECT_EQ(contents("F"), "new\r\n");
#else
  stdfs::create_symlink("D", root_ / "LD");  // a link is deleted as a file is
  EXPECT_EQ(real().check_replaceable("LD"), 0);
  // A directory the run may not change: its files can be neither deleted nor replaced (root
  // may change any directory, so this part needs another user).
  stdfs::create_directory(root_ / "R");
  put("R/G", "g");
  stdfs::permissions(root_ / "R", stdfs::perms::owner_read | stdfs::perms::owner_exec);
  if (::access("R", W_OK) != 0) {
    EXPECT_EQ(real().check_replaceable("R/G"), -EACCES);
    EXPECT_EQ(real().unlink("R/G"), -EACCES);
  }
  stdfs::permissions(root_ / "R", stdfs::perms::owner_all);
#endif
}

// A file's permission bits, owner and group, and setting them on an open file. Windows keeps none
// of them in this form: every file shows zeros, and setting them changes nothing.
TEST_F(RealFileSystem, PermissionsOwnerAndGroup) {
  file_permissions p;
  EXPECT_EQ(real().permissions("X", &p), -ENOENT);
  ASSERT_EQ(real().permissions("F", &p), 0);
  int fd = real().open("F", open_reading);
  ASSERT_GE(fd, 0);
#ifdef _WIN32
  EXPECT_EQ(p.mode, 0u);
  EXPECT_EQ(real().set_mode(fd, 0640), 0);
  EXPECT_EQ(real().set_owner(fd, 1, 2), 0);
  ASSERT_EQ(real().permissions("F", &p), 0);
  EXPECT_EQ(p.mode, 0u);
  EXPECT_EQ(p.owner, 0);
#else
  struct stat st;
  ASSERT_EQ(::stat("F", &st), 0);
  EXPECT_EQ(p.mode, static_cast<unsigned>(st.st_mode) & 07777u);
  EXPECT_EQ(p.owner, static_cast<long long>(st.st_uid));
  EXPECT_EQ(p.group, static_cast<long long>(st.st_gid));
  EXPECT_EQ(real().set_mode(fd, 0604), 0);  // through a descriptor opened for reading
  EXPECT_EQ(real().set_owner(fd, -1, -1), 0);
  ASSERT_EQ(real().permissions("F", &p), 0);
  EXPECT_EQ(p.mode, 0604u);
  EXPECT_EQ(p.owner, static_cast<long long>(st.st_uid));
#endif
  EXPECT_EQ(real().close(fd), 0);
  EXPECT_EQ(contents("F"), "x\r\n");
}

// Renames and deletes act as POSIX rename and unlink do; the commands above decide whether a
// target may be replaced.
TEST_F(RealFileSystem, RenameReplacesTheTarget) {
  put("A", "new");
  put("B", "old");
  EXPECT_EQ(real().rename("A", "B"), 0);
  EXPECT_EQ(contents("B"), "new");
  EXPECT_FALSE(stdfs::exists(root_ / "A"));
  EXPECT_EQ(real().rename("A", "C"), -ENOENT);
}

// A reader of the target (the BBS reading the lookup file) keeps the file it opened. Windows
// may refuse to replace a file that is open: then the rename fails with "Permission denied"
// and changes nothing, so the rotation above keeps the old file and reports it.
TEST_F(RealFileSystem, RenameOverAFileThatIsOpen) {
  put("A", "new");
  put("B", "old");
  int reader = real().open("B", open_reading);
  ASSERT_GE(reader, 0);
  int r = real().rename("A", "B");
#ifdef _WIN32
  if (r == -EACCES) {
    EXPECT_EQ(failure_message(failure_from_system_error(-r)), std::string("Permission denied"));
    EXPECT_EQ(contents("A"), "new");
    EXPECT_EQ(contents("B"), "old");
    r = 0;
  } else {
    EXPECT_EQ(contents("B"), "new");
  }
#else
  EXPECT_EQ(contents("B"), "new");
#endif
  EXPECT_EQ(r, 0);
  EXPECT_EQ(read_all(reader), "old");
  EXPECT_EQ(real().close(reader), 0);
}

TEST_F(RealFileSystem, DirectoriesAreNeitherReplacedNorDeleted) {
  EXPECT_EQ(real().rename("F", "D"), -EISDIR);
  EXPECT_EQ(real().unlink("D"), -EISDIR);
  EXPECT_EQ(failure_message(failure_from_system_error(EISDIR)),
            std::string("Path/File access error"));
  EXPECT_TRUE(stdfs::is_directory(root_ / "D"));
  EXPECT_EQ(contents("F"), "x\r\n");
  EXPECT_EQ(real().unlink("X"), -ENOENT);
  EXPECT_EQ(real().unlink("F"), 0);
  EXPECT_FALSE(stdfs::exists(root_ / "F"));
}

TEST_F(RealFileSystem, FilesOpenElsewhereCanBeOpenedRenamedAndDeleted) {
  int writer = real().open("F", open_updating);
  int second = real().open("F", open_updating);
  int reader = real().open("F", open_reading);
  int made = real().open("N", open_writing);
  EXPECT_GE(writer, 0);
  EXPECT_GE(second, 0);
  EXPECT_GE(reader, 0);
  EXPECT_GE(made, 0);
  EXPECT_EQ(real().rename("F", "G"), 0);
  EXPECT_EQ(real().unlink("G"), 0);
  EXPECT_EQ(real().rename("N", "H"), 0);
  EXPECT_EQ(real().unlink("H"), 0);
  for (int fd : {writer, second, reader, made}) EXPECT_EQ(real().close(fd), 0);
  EXPECT_FALSE(stdfs::exists(root_ / "G"));
  EXPECT_FALSE(stdfs::exists(root_ / "H"));
}

TEST_F(RealFileSystem, HardLinkGivesASecondName) {
  EXPECT_EQ(real().link("F", "G"), 0);
  EXPECT_EQ(contents("G"), "x\r\n");
  EXPECT_EQ(real().link("F", "G"), -EEXIST);
  EXPECT_EQ(real().link("X", "H"), -ENOENT);
  EXPECT_EQ(real().unlink("F"), 0);
  EXPECT_EQ(contents("G"), "x\r\n");  // the file stays under its second name
}

TEST_F(RealFileSystem, ListingNamesEveryEntryButTheDots) {
  put("MY FILE", "");
  put(stdfs::path(u8"\u00c4BC.MSG"), "a");  // a name beyond ASCII comes back as UTF-8 ...
  int r = 1;
  EXPECT_EQ(listing(".", &r), (std::vector<std::string>{"D", "F", "MY FILE",
                                                        "\xc3\x84"
                                                        "BC.MSG"}));
  EXPECT_EQ(r, 0);
  int fd = real().open(
      "\xc3\x84"
      "BC.MSG",
      open_reading);  // ... and opens again under those bytes
  EXPECT_GE(fd, 0);
  EXPECT_EQ(real().close(fd), 0);

  EXPECT_EQ(listing("D", &r), std::vector<std::string>{});
  EXPECT_EQ(r, 0);
  EXPECT_EQ(listing(bytes_of(root_ / "D").c_str(), &r), std::vector<std::string>{});
  EXPECT_EQ(r, 0);
  listing("NOWHERE", &r);
  EXPECT_LT(r, 0);
}

TEST_F(RealFileSystem, DirectoriesOpenForSyncing) {
  int fd = real().open(".", open_directory);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(real().sync(fd), 0);
  EXPECT_EQ(real().close(fd), 0);
  EXPECT_EQ(real().open("F", open_directory), -ENOTDIR);
  EXPECT_LT(real().open("NOWHERE", open_directory), 0);

  fd = real().open("F", open_updating);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(real().write(fd, "y", 1), 1);
  EXPECT_EQ(real().sync(fd), 0);
  EXPECT_EQ(real().start_writeback(fd, 0, 1), 0);
  EXPECT_EQ(real().close(fd), 0);
  EXPECT_EQ(contents("F"), "y\r\n");
}

TEST_F(RealFileSystem, FailedChangeOfDirectoryChangesNothing) {
  const stdfs::path here = stdfs::current_path();
  EXPECT_LT(real().chdir("NOWHERE"), 0);
  EXPECT_LT(real().chdir("F"), 0);
  EXPECT_TRUE(stdfs::equivalent(stdfs::current_path(), here));
  EXPECT_EQ(real().chdir("D"), 0);
  EXPECT_TRUE(stdfs::equivalent(stdfs::current_path(), root_ / "D"));
}

// One run lock per directory, however the directory is named; other directories are free.
TEST_F(RealFileSystem, RunLockIsOnePerDirectory) {
  int held = real().lock_directory(".", 0);
  ASSERT_GE(held, 0);
  std::vector<std::string> same = {".", bytes_of(root_), bytes_of(root_ / "D" / "..")};
#ifdef _WIN32
  std::string upper = bytes_of(root_);
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  same.push_back(upper);
  same.push_back(bytes_of(root_) + "\\");
  std::string forward = bytes_of(root_);
  std::replace(forward.begin(), forward.end(), '\\', '/');
  same.push_back(forward);
#endif
  for (const std::string& name : same)
    EXPECT_EQ(real().lock_directory(name.c_str(), 0), -EAGAIN) << name;
  // A wait for a lock that stays held ends when its time is out (this process's own lock is
  // refused at once on Windows, where the holder could take it again).
  EXPECT_EQ(real().lock_directory(".", 50), -EAGAIN);
  int other = real().lock_directory("D", 0);
  EXPECT_GE(other, 0);
  EXPECT_EQ(real().unlock_directory(other), 0);
  EXPECT_EQ(real().unlock_directory(held), 0);
  held = real().lock_directory(bytes_of(root_).c_str(), 0);  // free again once given up
  EXPECT_GE(held, 0);
  EXPECT_EQ(real().unlock_directory(held), 0);
  EXPECT_EQ(real().lock_directory("NOWHERE", 0), -ENOENT);
  EXPECT_EQ(real().lock_directory("F", 0), -ENOTDIR);
}

#ifndef _WIN32
// The listing tells which entries are regular files, and such a name opens on the listing's word
// in one call: what happens when the name is something else by the time of the open.
TEST_F(RealFileSystem, ListedRegularFilesOpenOnTheListingsWord) {
  ASSERT_EQ(::mkfifo("P", 0644), 0);
  stdfs::create_symlink("F", root_ / "L");
  stdfs::create_symlink("P", root_ / "LP");
  std::vector<std::pair<std::string, bool>> kinds;
  ASSERT_EQ(real().list_directory(
                ".",
                [](void* context, const char* name, bool regular) {
                  static_cast<std::vector<std::pair<std::string, bool>>*>(context)->emplace_back(
                      name, regular);
                },
                &kinds),
            0);
  std::sort(kinds.begin(), kinds.end());
  EXPECT_EQ(kinds, (std::vector<std::pair<std::string, bool>>{
                       {"D", false}, {"F", true}, {"L", false}, {"LP", false}, {"P", false}}));

  // A regular file, and a link to one (checked as open_reading checks it), read as usual.
  for (const char* name : {"F", "L"}) {
    int fd = real().open(name, open_reading_listed);
    ASSERT_GE(fd, 0) << name;
    EXPECT_EQ(read_all(fd), "x\r\n") << name;
    EXPECT_EQ(real().close(fd), 0);
  }
  // A link to a FIFO is refused as open_reading refuses it.
  EXPECT_EQ(real().open("LP", open_reading_listed), -EINVAL);
  EXPECT_EQ(real().open("LP", open_reading), -EINVAL);
  // A FIFO where the listing showed a file: opened without waiting for a writer, and read
  // without waiting: no writer, no bytes.
  int fd = real().open("P", open_reading_listed);
  ASSERT_GE(fd, 0);
  char c;
  EXPECT_EQ(real().read(fd, &c, 1), 0);
  EXPECT_EQ(real().close(fd), 0);
  // A directory there: its first read fails as a directory.
  fd = real().open("D", open_reading_listed);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(real().read(fd, &c, 1), -EISDIR);
  EXPECT_EQ(real().close(fd), 0);
  EXPECT_EQ(real().open("X", open_reading_listed), -ENOENT);
}
#endif

// A scratch directory is new each time, lies outside the working directory, holds files like
// any directory, and goes again once empty; a path that does not fit is refused.
TEST_F(RealFileSystem, ScratchDirectoriesAreFreshAndGoAgain) {
  char first[4096], second[4096];
  ASSERT_EQ(real().make_scratch_directory("scratch-test.", first, sizeof first), 0);
  ASSERT_EQ(real().make_scratch_directory("scratch-test.", second, sizeof second), 0);
  EXPECT_STRNE(first, second);
  const stdfs::path made(reinterpret_cast<const char8_t*>(first));
  EXPECT_EQ(made.filename().u8string().rfind(u8"scratch-test.", 0), 0u);
  EXPECT_TRUE(made.is_absolute());
  EXPECT_FALSE(stdfs::equivalent(made.parent_path(), root_));
  const std::string file = std::string(first) + "/NEWADR.IN";
  int fd = real().open(file.c_str(), open_writing);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(real().write(fd, "x\r\n", 3), 3);
  EXPECT_EQ(real().close(fd), 0);
  EXPECT_LT(real().remove_directory(first), 0);  // not empty yet
  EXPECT_EQ(real().unlink(file.c_str()), 0);
  EXPECT_EQ(real().remove_directory(first), 0);
  EXPECT_EQ(real().remove_directory(second), 0);
  EXPECT_FALSE(stdfs::exists(made));
  EXPECT_EQ(real().remove_directory(first), -ENOENT);
  char tiny[4];
  EXPECT_EQ(real().make_scratch_directory("scratch-test.", tiny, sizeof tiny), -ENAMETOOLONG);
}

}  // namespace
