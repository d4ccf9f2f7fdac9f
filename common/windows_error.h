// windows_error.h: Windows error codes as the errno values the rest of the programs know.
//
// The Windows seam returns the same negative errno values as the POSIX one, so one failure table
// (failure_from_system_error) serves both systems:
//   ERROR_FILE_NOT_FOUND ENOENT "File not found", ERROR_PATH_NOT_FOUND (and a missing drive,
//   server or share) ENOTDIR "Path not found", ERROR_ACCESS_DENIED EACCES "Permission denied",
//   sharing and lock violations (a file another program holds) EBUSY "Permission denied", a
//   write-protected disk EROFS "Permission denied", a full disk or quota ENOSPC "Disk full",
//   ERROR_TOO_MANY_OPEN_FILES EMFILE "Too many files", a drive that is not ready ENXIO "Disk
//   not ready", CRC, seek, sector, read and write faults EIO "Disk-media error", an existing
//   file EEXIST, another drive EXDEV, no such function EOPNOTSUPP, anything else EINVAL
//   ("Path/File access error").
#pragma once

// The errno value (positive) that Windows error `code` (a GetLastError value) stands for.
int errno_from_windows_error(unsigned long code);
