/*
 * Translates a Windows error code into an errno value by searching a constant table, with one
 * fallback for codes it lacks. It never calls GetLastError itself, so the caller must fetch the
 * code before another system call replaces it.
 */
#include "windows_error.h"

#include <windows.h>

#include <cerrno>

namespace {

// Not named by every SDK's headers.
constexpr unsigned long kErrorDiskQuotaExceeded = 1295;

// Each Windows error the programs meet and the system error it stands for; every other code is
// EINVAL.
struct error_pair {
  unsigned long windows_error;
  int system_error;
};
// Several codes may share one errno, so the mapping cannot be reversed: ERROR_CRC and ERROR_SEEK
// both become EIO.
const error_pair kErrorPairs[] = {
    {ERROR_FILE_NOT_FOUND, ENOENT},
    {ERROR_PATH_NOT_FOUND, ENOTDIR},
    {ERROR_INVALID_DRIVE, ENOTDIR},
    {ERROR_BAD_NETPATH, ENOTDIR},
    {ERROR_BAD_NET_NAME, ENOTDIR},
    {ERROR_DIRECTORY, ENOTDIR},
    {ERROR_ACCESS_DENIED, EACCES},
    {ERROR_NETWORK_ACCESS_DENIED, EACCES},
    {ERROR_SHARING_VIOLATION, EBUSY},
    {ERROR_LOCK_VIOLATION, EBUSY},
    {ERROR_WRITE_PROTECT, EROFS},
    {ERROR_DISK_FULL, ENOSPC},
    {ERROR_HANDLE_DISK_FULL, ENOSPC},
    {kErrorDiskQuotaExceeded, ENOSPC},
    {ERROR_TOO_MANY_OPEN_FILES, EMFILE},
    {ERROR_NOT_READY, ENXIO},
    {ERROR_DEV_NOT_EXIST, ENXIO},
    {ERROR_CRC, EIO},
    {ERROR_SEEK, EIO},
    {ERROR_SECTOR_NOT_FOUND, EIO},
    {ERROR_WRITE_FAULT, EIO},
    {ERROR_READ_FAULT, EIO},
    {ERROR_GEN_FAILURE, EIO},
    {ERROR_IO_DEVICE, EIO},
    {ERROR_NETNAME_DELETED, EIO},
    {ERROR_UNEXP_NET_ERR, EIO},
    {ERROR_ALREADY_EXISTS, EEXIST},
    {ERROR_FILE_EXISTS, EEXIST},
    {ERROR_NOT_SAME_DEVICE, EXDEV},
    {ERROR_INVALID_FUNCTION, EOPNOTSUPP},
    {ERROR_NOT_SUPPORTED, EOPNOTSUPP},
    {ERROR_DIR_NOT_EMPTY, ENOTEMPTY},
    {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
    {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},
    {ERROR_OUTOFMEMORY, ENOMEM},
    {ERROR_INVALID_HANDLE, EBADF},
    {ERROR_CANT_RESOLVE_FILENAME, ELOOP},
    {ERROR_BROKEN_PIPE, EPIPE},
    {ERROR_TOO_MANY_LINKS, EMLINK},
};

}  // namespace

int errno_from_windows_error(unsigned long code) {
  // The first match wins, so a second row for the same code would never be reached; otherwise row
  // order is free.
  for (const error_pair& pair : kErrorPairs)
    if (pair.windows_error == code) return pair.system_error;
  // Code 0 has no row and ends here too, so EINVAL alone does not prove that a call failed.
  return EINVAL;
}
