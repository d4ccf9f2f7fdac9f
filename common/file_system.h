// file_system.h: the one seam through which both programs reach the operating system's files.
//
// Every file and directory operation of the programs goes through the table `fs`. The real
// table calls POSIX; a test can replace any entry with a wrapper that counts calls, fails one of
// them with a chosen error number, or ends the process there as a crash would. Every entry
// returns a negative error number (-ENOENT, -EIO, ...) on failure, never sets a global.
//
// Opening never blocks, and a station file must be a regular file: a FIFO, a device or a socket
// (after following links) is refused with -EINVAL, a directory with -EISDIR; both are "Path/File
// access error" to the programs. Nothing is ever written through a link of either kind: a file
// opened for writing is a new one, made where no name was (-EEXIST when the name is taken, by
// anything, a link included), and a file opened for updating is refused when its name is a
// symbolic link (-ELOOP) or when the file has a second name, a hard link (-EMLINK). Reading
// through a link to a regular file is allowed.
//
// open_reading_listed is the one exception to the check, for the many message files of a scan:
// the directory's listing has shown the name as a regular file, so the open takes the listing's
// word and costs one system call instead of several. A name that has become a link since is
// opened and checked as open_reading opens it. An entry that has become a FIFO or a directory
// since the listing is not refused at the open; reading it never waits (a descriptor for reading
// stays non-blocking), and a directory's first read fails with -EISDIR.
#pragma once

#include <string>

// A file's permission bits and its owner and group, as the system keeps them with the file.
struct file_permissions {
  unsigned mode = 0;    // the permission bits (07777 of a POSIX mode)
  long long owner = 0;  // the owner's user id
  long long group = 0;  // the group id
};

enum open_kind : int {
  open_reading,         // existing file, read only
  open_writing,         // a new file, write only, created exclusively (-EEXIST when there)
  open_updating,        // read and write, created empty when missing, never cut on open
  open_directory,       // a directory, read only (for syncing its entries)
  open_reading_listed,  // open_reading of a name the listing showed as a regular file (above)
};

struct file_system {
  int (*open)(const char* name, open_kind kind);  // -> descriptor
  long (*read)(int fd, void* buf, unsigned long n);
  long (*write)(int fd, const void* buf, unsigned long n);  // may store fewer bytes than asked
  long (*seek)(int fd, long offset, int from_end);  // from the start, or from the end when set
  int (*truncate)(int fd, long length);
  int (*sync)(int fd);
  // Asks the system to start writing a range of the file to the disk, without waiting; a hint
  // that lets the final sync wait less. Its outcome changes nothing.
  int (*start_writeback)(int fd, long offset, long length);
  int (*close)(int fd);
  int (*rename)(const char* from, const char* to);
  int (*unlink)(const char* name);
  int (*chdir)(const char* directory);
  // Calls `each` for every entry of the directory but "." and ".."; `regular` is true when the
  // listing shows the entry as a regular file (not a link), false for anything else or when it
  // cannot tell.
  int (*list_directory)(const char* directory,
                        void (*each)(void* context, const char* name, bool regular), void* context);
  // Gives the file `from` the second name `to` (a hard link); fails when `to` exists, and with
  // -EPERM, -EXDEV or -EOPNOTSUPP where the file system keeps no second names.
  int (*link)(const char* from, const char* to);
  // Takes the exclusive run lock of `directory`, waiting at most `wait_ms` milliseconds (0: not
  // at all) while another process holds it: returns a handle (>= 0), -EAGAIN when it is held
  // still, or another negative error. A waiter waits in the system's queue of the lock, not by
  // trying again now and then, so it has the lock as soon as the holder gives it up, before a
  // run that starts later. The system drops the lock when the process ends, however it ends.
  // A request to stop the run (interruption.h) ends the wait within a tenth of a second: -EINTR.
  int (*lock_directory)(const char* directory, long wait_ms);
  // Gives up a lock taken by lock_directory.
  int (*unlock_directory)(int handle);
  // Makes a new, private directory (no other user may enter it, and no other process can have
  // made it) for scratch files outside the station, under the system's directory for temporary
  // files, its name beginning with `prefix`. Writes its path, NUL-ended, to `path` (at most
  // `capacity` bytes); on failure the path it tried, or "".
  int (*make_scratch_directory)(const char* prefix, char* path, unsigned long capacity);
  // Removes an empty directory.
  int (*remove_directory)(const char* directory);
  // When the file `name` (after following links) was last changed, in seconds since 1970, into
  // `seconds`. -ENOENT when there is no such name; -ENOLINK when `name` is a symbolic link that
  // leads nowhere.
  int (*modified_time)(const char* name, long long* seconds);
  // The system's clock, in seconds since 1970 (tests set it).
  long long (*clock)();
  // Tells, changing nothing, whether what the system shows beforehand keeps the run from
  // deleting the file `name` or putting another file in its place: -EISDIR when the name is a
  // directory, -EROFS when the file is read-only (its read-only attribute on Windows) or lies
  // on a read-only file system, -EACCES when its directory may not be changed (POSIX), -EBUSY
  // when another program holds it open so that it cannot be deleted (Windows); 0 otherwise, a
  // missing file included. A 0 promises nothing: the delete or replace itself may still fail.
  int (*check_replaceable)(const char* name);
  // The permission bits, owner and group of file `name` (after following links) into `out`;
  // -ENOENT when there is no such file. Windows keeps none of them in this form (a new file
  // takes its folder's inherited access list): every file there shows zeros.
  int (*permissions)(const char* name, file_permissions* out);
  // Gives the open file `fd` the permission bits `mode` (fchmod). Windows: changes nothing, 0.
  int (*set_mode)(int fd, unsigned mode);
  // Gives the open file `fd` the owner and group (fchown); -1 leaves either as it is. -EPERM
  // when the run may not give the file that owner or that group. Windows: changes nothing, 0.
  int (*set_owner)(int fd, long long owner, long long group);
};

// The table in use. Starts as the real one; tests may change entries and must put them back.
extern file_system fs;

// The real table, calling the system (POSIX, or Win32 on Windows).
const file_system& real_file_system();

// Puts the real table back when it goes out of scope, whatever a test changed in `fs` meanwhile.
struct real_file_system_on_exit {
  real_file_system_on_exit() = default;
  real_file_system_on_exit(const real_file_system_on_exit&) = delete;
  real_file_system_on_exit& operator=(const real_file_system_on_exit&) = delete;
  ~real_file_system_on_exit() { fs = real_file_system(); }
};

// True when `name` names its directory as well ("/" anywhere; on Windows also "\" and a drive's
// ":"), so that it is taken as it stands and not looked up in the current directory.
bool name_has_directory(const std::string& name);

// Where make_scratch_directory makes its directories, in words for a usage text: "$TMPDIR or
// /tmp", on Windows "%TMP% or %TEMP%".
const char* scratch_directory_words();

// The process's working directory, saved and put back around an in-process run. These bypass
// the seam on purpose: they are the caller's housekeeping, not the program's work.
int save_working_directory();  // -> a handle, or -1
void restore_working_directory(int handle);
