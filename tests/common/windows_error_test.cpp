// Windows errors as the failures the programs report: the same table as on Linux.
#include "windows_error.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cerrno>
#include <string>

#include "failure.h"

namespace {

// Holds both stages of the translation: want_errno is the value after the first, want_message the
// text after the second.
struct error_case {
  const char* label;
  unsigned long code;
  int want_errno;
  const char* want_message;
};

// Codes may share a message and still differ in errno: access denied, file in use and
// write-protected disk give EACCES, EBUSY and EROFS, yet all read "Permission denied". A bad path,
// drive or share becomes ENOTDIR, not ENOENT, because ENOENT would read "File not found". A code
// with no mapping of its own, such as 999999, ends as EINVAL.
const error_case kErrorCases[] = {
    {"file not found", ERROR_FILE_NOT_FOUND, ENOENT, "File not found"},
    {"path not found", ERROR_PATH_NOT_FOUND, ENOTDIR, "Path not found"},
    {"no such drive", ERROR_INVALID_DRIVE, ENOTDIR, "Path not found"},
    {"no such server", ERROR_BAD_NETPATH, ENOTDIR, "Path not found"},
    {"no such share", ERROR_BAD_NET_NAME, ENOTDIR, "Path not found"},
    {"a file where a directory is named", ERROR_DIRECTORY, ENOTDIR, "Path not found"},
    {"access denied", ERROR_ACCESS_DENIED, EACCES, "Permission denied"},
    {"file in use", ERROR_SHARING_VIOLATION, EBUSY, "Permission denied"},
    {"region locked", ERROR_LOCK_VIOLATION, EBUSY, "Permission denied"},
    {"write-protected disk", ERROR_WRITE_PROTECT, EROFS, "Permission denied"},
    {"disk full", ERROR_DISK_FULL, ENOSPC, "Disk full"},
    {"disk full on a handle", ERROR_HANDLE_DISK_FULL, ENOSPC, "Disk full"},
    {"quota", 1295 /* ERROR_DISK_QUOTA_EXCEEDED */, ENOSPC, "Disk full"},
    {"too many open files", ERROR_TOO_MANY_OPEN_FILES, EMFILE, "Too many files"},
    {"drive not ready", ERROR_NOT_READY, ENXIO, "Disk not ready"},
    {"CRC error", ERROR_CRC, EIO, "Disk-media error"},
    {"read fault", ERROR_READ_FAULT, EIO, "Disk-media error"},
    {"write fault", ERROR_WRITE_FAULT, EIO, "Disk-media error"},
    {"sector not found", ERROR_SECTOR_NOT_FOUND, EIO, "Disk-media error"},
    {"device I/O error", ERROR_IO_DEVICE, EIO, "Disk-media error"},
    {"already exists", ERROR_ALREADY_EXISTS, EEXIST, "Path/File access error"},
    {"file exists", ERROR_FILE_EXISTS, EEXIST, "Path/File access error"},
    {"other drive", ERROR_NOT_SAME_DEVICE, EXDEV, "Path/File access error"},
    {"no hard links here", ERROR_INVALID_FUNCTION, EOPNOTSUPP, "Path/File access error"},
    {"bad name", ERROR_INVALID_NAME, EINVAL, "Path/File access error"},
    {"unknown", 999999, EINVAL, "Path/File access error"},
};

TEST(WindowsErrors, MapOntoTheFailureTable) {
  for (const auto& c : kErrorCases) {
    // This errno also feeds the message check below, so a wrong mapping here can fail both
    // expectations for one row; the label tells which row.
    int e = errno_from_windows_error(c.code);
    EXPECT_EQ(e, c.want_errno) << c.label;
    // The std::string makes this a comparison of characters; two plain char pointers would be
    // compared by address.
    EXPECT_EQ(std::string(failure_message(failure_from_system_error(e))), c.want_message)
        << c.label;
  }
}

}  // namespace
