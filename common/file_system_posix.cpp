// The real file-system table: the only place that includes POSIX headers.
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "file_system.h"
#include "interruption.h"

namespace {

// The error for a descriptor that is not a regular file, or 0. A file opened for updating must
// also have no second name: appending to it would change the file under its other name too.
int refusal_of(int fd, bool updating) {
  struct stat st;
  if (::fstat(fd, &st) < 0) return -errno;
  if (S_ISDIR(st.st_mode)) return -EISDIR;
  if (!S_ISREG(st.st_mode)) return -EINVAL;
  return updating && st.st_nlink > 1 ? -EMLINK : 0;
}

int open_retrying(const char* name, int flags) {
  int fd;
  do fd = ::open(name, flags, 0666);
  while (fd < 0 && errno == EINTR);
  return fd < 0 ? -errno : fd;
}

int posix_open(const char* name, open_kind kind) {
  // Non-blocking, so that a FIFO or a device cannot hold the run: it is refused below. A
  // descriptor for reading keeps the flag, which changes nothing for a regular file and keeps
  // the reads of anything else from waiting; one for writing drops it, to be plain.
  int flags = O_CLOEXEC | O_NONBLOCK;
  if (kind == open_reading_listed) {
    // The listing showed a regular file: one call, and no check, unless the name is a link now.
    int fd = open_retrying(name, flags | O_RDONLY | O_NOFOLLOW);
    if (fd != -ELOOP) return fd;
    kind = open_reading;
  }
  switch (kind) {
    case open_reading:
    case open_reading_listed:
      flags |= O_RDONLY;
      break;
    case open_writing:
      // O_EXCL: made here and now, or -EEXIST; a link of either kind is never followed.
      flags |= O_WRONLY | O_CREAT | O_EXCL;
      break;
    case open_updating:
      flags |= O_RDWR | O_CREAT | O_NOFOLLOW;
      break;
    case open_directory:
      flags |= O_RDONLY | O_DIRECTORY;
      break;
  }
  const bool writes = kind == open_writing || kind == open_updating;
  if (kind == open_updating) {
    // A FIFO without a reader would answer a non-blocking write open with ENXIO: look first.
    struct stat st;
    if (::lstat(name, &st) == 0 && !S_ISREG(st.st_mode))
      return S_ISLNK(st.st_mode) ? -ELOOP : S_ISDIR(st.st_mode) ? -EISDIR : -EINVAL;
  }
  int fd = open_retrying(name, flags);
  if (fd < 0 || kind == open_directory) return fd;  // O_DIRECTORY has seen to the kind
  if (int refused = refusal_of(fd, kind == open_updating)) {
    ::close(fd);
    return refused;
  }
  if (writes) {
    int status = ::fcntl(fd, F_GETFL);
    if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  }
  return fd;
}

long posix_read(int fd, void* buf, unsigned long n) {
  ssize_t r;
  do r = ::read(fd, buf, n);
  while (r < 0 && errno == EINTR);
  return r < 0 ? -errno : static_cast<long>(r);
}

// The table's offsets are `long`, narrower than the system's 64-bit file offsets on a 32-bit
// system (armhf). There no position past LONG_MAX is ever handed back: a seek that would end
// there fails with -EFBIG, and a write stops short of it (the short write the callers take for a
// full disk), as the system itself treats a program without large-file support. Nothing is cut
// down to a smaller, wrong position.
constexpr bool kNarrowOffsets = sizeof(long) < sizeof(off_t);

long posix_write(int fd, const void* buf, unsigned long n) {
  if constexpr (kNarrowOffsets) {
    off_t at = ::lseek(fd, 0, SEEK_CUR);
    if (at >= LONG_MAX) return -EFBIG;
    if (at >= 0) n = std::min<unsigned long>(n, static_cast<unsigned long>(LONG_MAX - at));
  }
  ssize_t r;
  do r = ::write(fd, buf, n);
  while (r < 0 && errno == EINTR);
  return r < 0 ? -errno : static_cast<long>(r);
}

long posix_seek(int fd, long offset, int from_end) {
  off_t r = ::lseek(fd, offset, from_end ? SEEK_END : SEEK_SET);
  if (r < 0) return -errno;
  if constexpr (kNarrowOffsets) {
    if (r > LONG_MAX) return -EFBIG;
  }
  return static_cast<long>(r);
}

int posix_truncate(int fd, long length) {
  return ::ftruncate(fd, length) < 0 ? -errno : 0;
}
int posix_sync(int fd) {
  return ::fsync(fd) < 0 ? -errno : 0;
}
int posix_start_writeback(int fd, long offset, long length) {
  return ::sync_file_range(fd, offset, length, SYNC_FILE_RANGE_WRITE) < 0 ? -errno : 0;
}
int posix_close(int fd) {
  return ::close(fd) < 0 && errno != EINTR ? -errno : 0;
}
int posix_rename(const char* from, const char* to) {
  return ::rename(from, to) < 0 ? -errno : 0;
}
int posix_unlink(const char* name) {
  return ::unlink(name) < 0 ? -errno : 0;
}
int posix_chdir(const char* directory) {
  return ::chdir(directory) < 0 ? -errno : 0;
}

int posix_list_directory(const char* directory, void (*each)(void*, const char*, bool),
                         void* context) {
  DIR* d = ::opendir(directory);
  if (!d) return -errno;
  for (;;) {
    errno = 0;
    dirent* e = ::readdir(d);
    if (!e) break;
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    each(context, e->d_name, e->d_type == DT_REG);
  }
  int error = errno;
  ::closedir(d);
  return error ? -error : 0;
}

int posix_link(const char* from, const char* to) {
  return ::link(from, to) < 0 ? -errno : 0;
}

#ifndef sigev_notify_thread_id
#define sigev_notify_thread_id _sigev_un._tid
#endif

void interrupt_the_wait(int) {}

// Waits for the lock of `fd` in the system's queue of its waiters, for at most `wait_ms`: 0 once
// it is taken, EAGAIN when the time is out, or the system's error. The system has no timed
// wait for the lock, so a timer of this thread interrupts the wait ten times a second to look
// at the clock (a signal of its own, never another thread's, and put back as it was after).
int wait_for_lock(int fd, long wait_ms) {
  const int signal_number = SIGRTMIN;
  struct sigaction interrupt = {}, saved_action = {};
  interrupt.sa_handler = interrupt_the_wait;
  sigemptyset(&interrupt.sa_mask);
  interrupt.sa_flags = 0;  // not restarted: the wait returns EINTR
  if (::sigaction(signal_number, &interrupt, &saved_action) < 0) return errno;
  sigset_t only, saved_mask;
  sigemptyset(&only);
  sigaddset(&only, signal_number);
  ::pthread_sigmask(SIG_UNBLOCK, &only, &saved_mask);
  sigevent event = {};
  event.sigev_notify = SIGEV_THREAD_ID;
  event.sigev_signo = signal_number;
  event.sigev_notify_thread_id = ::gettid();
  timer_t timer;
  int error = 0;
  if (::timer_create(CLOCK_MONOTONIC, &event, &timer) < 0) {
    error = errno;
  } else {
    const itimerspec tenth = {{0, 100 * 1000 * 1000}, {0, 100 * 1000 * 1000}};
    ::timer_settime(timer, 0, &tenth, nullptr);
    const auto give_up_at = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
    while (::flock(fd, LOCK_EX) < 0) {
      if (errno != EINTR) {
        error = errno;
        break;
      }
      if (interruption_requested() != interrupted_by_nothing) {
        error = EINTR;  // the run was asked to stop while it waited
        break;
      }
      if (std::chrono::steady_clock::now() >= give_up_at) {
        error = EAGAIN;
        break;
      }
    }
    ::timer_delete(timer);
  }
  ::pthread_sigmask(SIG_SETMASK, &saved_mask, nullptr);
  ::sigaction(signal_number, &saved_action, nullptr);
  return error;
}

// The run lock is an advisory lock on the directory itself, so no lock file is added to the
// station; it goes with the descriptor when the process ends.
int posix_lock_directory(const char* directory, long wait_ms) {
  int fd;
  do fd = ::open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return -errno;
  int r;
  do r = ::flock(fd, LOCK_EX | LOCK_NB);
  while (r < 0 && errno == EINTR);
  if (r == 0) return fd;
  int error = errno == EWOULDBLOCK ? EAGAIN : errno;
  if (error == EAGAIN && wait_ms > 0) error = wait_for_lock(fd, wait_ms);
  if (error == 0) return fd;
  ::close(fd);
  return -error;
}
int posix_unlock_directory(int handle) {
  return ::close(handle) < 0 && errno != EINTR ? -errno : 0;
}

// Under $TMPDIR when it names a directory by its whole path (a relative one would resolve in
// the station), otherwise under /tmp.
int posix_make_scratch_directory(const char* prefix, char* path, unsigned long capacity) {
  const char* base = std::getenv("TMPDIR");
  if (!base || base[0] != '/') base = "/tmp";
  int n = std::snprintf(path, capacity, "%s/%sXXXXXX", base, prefix);
  if (n < 0 || static_cast<unsigned long>(n) >= capacity) {
    if (capacity > 0) path[0] = '\0';
    return -ENAMETOOLONG;
  }
  return ::mkdtemp(path) ? 0 : -errno;
}
int posix_remove_directory(const char* directory) {
  return ::rmdir(directory) < 0 ? -errno : 0;
}

int posix_modified_time(const char* name, long long* seconds) {
  struct stat st;
  if (::stat(name, &st) < 0) {
    const int error = errno;
    // A name there that leads nowhere is a link to a file that is not there.
    if (error == ENOENT && ::lstat(name, &st) == 0) return -ENOLINK;
    return -error;
  }
  *seconds = static_cast<long long>(st.st_mtime);
  return 0;
}

long long posix_clock() {
  return static_cast<long long>(std::time(nullptr));
}

// Deleting or replacing a file changes its directory, not the file: the directory must be
// writable to the run, and not on a read-only file system. (A directory with the sticky bit, or
// a file marked immutable, can still refuse; only the delete or replace itself tells.) A link
// is deleted as a file is, whatever it leads to.
int posix_check_replaceable(const char* name) {
  struct stat st;
  if (::lstat(name, &st) == 0 && S_ISDIR(st.st_mode)) return -EISDIR;
  const char* slash = std::strrchr(name, '/');
  const std::string directory = slash == nullptr ? std::string(".")
                                : slash == name  ? std::string("/")
                                                 : std::string(name, slash);
  if (::faccessat(AT_FDCWD, directory.c_str(), W_OK, AT_EACCESS) == 0) return 0;
  return errno == EROFS || errno == EACCES || errno == EPERM ? -errno : 0;
}

int posix_permissions(const char* name, file_permissions* out) {
  struct stat st;
  if (::stat(name, &st) < 0) return -errno;
  out->mode = static_cast<unsigned>(st.st_mode) & 07777u;
  out->owner = static_cast<long long>(st.st_uid);
  out->group = static_cast<long long>(st.st_gid);
  return 0;
}
int posix_set_mode(int fd, unsigned mode) {
  return ::fchmod(fd, static_cast<mode_t>(mode)) < 0 ? -errno : 0;
}
int posix_set_owner(int fd, long long owner, long long group) {
  const uid_t uid = owner < 0 ? static_cast<uid_t>(-1) : static_cast<uid_t>(owner);
  const gid_t gid = group < 0 ? static_cast<gid_t>(-1) : static_cast<gid_t>(group);
  return ::fchown(fd, uid, gid) < 0 ? -errno : 0;
}

const file_system kReal = {posix_open,
                           posix_read,
                           posix_write,
                           posix_seek,
                           posix_truncate,
                           posix_sync,
                           posix_start_writeback,
                           posix_close,
                           posix_rename,
                           posix_unlink,
                           posix_chdir,
                           posix_list_directory,
                           posix_link,
                           posix_lock_directory,
                           posix_unlock_directory,
                           posix_make_scratch_directory,
                           posix_remove_directory,
                           posix_modified_time,
                           posix_clock,
                           posix_check_replaceable,
                           posix_permissions,
                           posix_set_mode,
                           posix_set_owner};

}  // namespace

file_system fs = kReal;

const file_system& real_file_system() {
  return kReal;
}

const char* scratch_directory_words() {
  return "$TMPDIR or /tmp";
}

bool name_has_directory(const std::string& name) {
  return name.find('/') != std::string::npos;
}

int save_working_directory() {
  return ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

void restore_working_directory(int handle) {
  if (handle < 0) return;
  if (::fchdir(handle) != 0) {
    // Nothing more can be done: the run is over and its files are closed.
  }
  ::close(handle);
}
