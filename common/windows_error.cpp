/*
 * Turns a Windows error code into a positive errno value through one switch, without state, so the
 * result depends on the code alone. Several codes share an errno, so the Windows code cannot be
 * told from the result. A code without a case leaves the switch and becomes EINVAL.
 */
#include "windows_error.h"

#include <windows.h>

#include <cerrno>

namespace {

// Not named by every SDK's headers.
constexpr unsigned long kErrorDiskQuotaExceeded = 1295;

}  // namespace

int errno_from_windows_error(unsigned long code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
      return ENOENT;
    // Windows tells a missing directory from a missing file. ENOTDIR keeps the two apart here,
    // where a POSIX open would give ENOENT for both.
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_ACCESS_DENIED:
    case ERROR_NETWORK_ACCESS_DENIED:
      return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EBUSY;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case kErrorDiskQuotaExceeded:
      return ENOSPC;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_NOT_READY:
    case ERROR_DEV_NOT_EXIST:
      return ENXIO;
    case ERROR_CRC:
    case ERROR_SEEK:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
    case ERROR_NETNAME_DELETED:
    case ERROR_UNEXP_NET_ERR:
      return EIO;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      return EEXIST;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_INVALID_FUNCTION:
    case ERROR_NOT_SUPPORTED:
      return EOPNOTSUPP;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    case ERROR_CANT_RESOLVE_FILENAME:
      return ELOOP;
    case ERROR_BROKEN_PIPE:
      return EPIPE;
    case ERROR_TOO_MANY_LINKS:
      return EMLINK;
  }
  // Code 0 (ERROR_SUCCESS) ends here too, so a caller must know that the call failed before it
  // asks.
  return EINVAL;
}
