/*
 * Swaps the global file system table `fs` for wrappers that count and log the calls a program
 * makes and can make a chosen one fail, crash, cut the power, raise a signal or store only half a
 * write. Nearly every wrapper first asks `hit`, then passes the call to the real file system, or
 * to the disk record while one is running. The plan, counts, log and descriptor names are globals
 * that `install_fault_seam` resets, so it has to come before the code under test. The query
 * functions at the end read the same globals afterwards.
 */
#include "fault_seam.h"

#include <unistd.h>

#include <csignal>
#include <map>

#include "file_system.h"
#include "power_cut.h"

namespace {

fault_plan g_plan;
long g_skipped_name_syncs = 0;  // syncs of the skip_sync name so far
long g_counts[op_count_of_operations];
long g_counts_on_name = 0;  // calls of the planned operation on the plan's only_on name
std::vector<fs_call> g_log;
// Filled by `f_open` and emptied by `f_close`, so that calls taking only a descriptor can still be
// logged and matched by name.
std::map<int, std::string> g_fd_names;
bool g_met = false;
bool g_signal_unwatched = false;

// Sends the planned signal when the program handles it (a default action would end the test).
void send_planned_signal() {
  struct sigaction now = {};
  // With the default action or an ignored signal nothing is raised, and `g_met` stays false.
  if (sigaction(g_plan.signal, nullptr, &now) != 0 || now.sa_handler == SIG_DFL ||
      now.sa_handler == SIG_IGN) {
    g_signal_unwatched = true;
    return;
  }
  g_met = true;
  raise(g_plan.signal);
}

// Counts the call; true when this call is to fail (crashes or cuts the power right here when
// planned).
bool hit(fs_operation op, const std::string& name) {
  // Logged and counted before any decision, so a call that is made to fail is in the log too.
  g_log.push_back({op, name});
  long n = ++g_counts[op];
  if (g_plan.nth == 0 || g_plan.op != op) return false;
  // With `only_on` set, `nth` counts matching calls only: for `nth` 2 on A, the sequence A, B, A
  // strikes at the third call.
  if (!g_plan.only_on.empty()) {
    if (name != g_plan.only_on) return false;
    n = ++g_counts_on_name;
  }
  // With `nth` 3, a persistent plan strikes at calls 3, 4, 5 and so on, any other plan at call 3
  // alone.
  if (g_plan.persistent ? n < g_plan.nth : n != g_plan.nth) return false;
  if (g_plan.short_write) return false;  // the write itself is cut short, below
  if (g_plan.signal) {
    send_planned_signal();
    return false;  // the call itself is made as usual
  }
  g_met = true;
  if (g_plan.power_cut) {
    // Runs before the struck call is passed on, so that call has not reached the disk record.
    // `_exit` then ends the process without destructors or flushing of stdio buffers.
    g_plan.power_cut();
    _exit(kCrashStatus);
  }
  if (g_plan.crash) _exit(kCrashStatus);
  return true;
}

// Whether this write is the one to store half its bytes (hit has counted it already).
bool cut_short(unsigned long n) {
  // A one-byte write cannot be halved and goes through whole.
  return g_plan.short_write && g_plan.op == op_write && g_plan.nth == g_counts[op_write] && n > 1;
}

// A descriptor not opened through `f_open` since the last install gets an empty name, which
// matches no `only_on`.
std::string fd_name(int fd) {
  auto it = g_fd_names.find(fd);
  return it == g_fd_names.end() ? std::string() : it->second;
}

const file_system& real() {
  return real_file_system();
}

bool recording() {
  return disk_record_running();
}

int f_open(const char* name, open_kind kind) {
  if (hit(op_open, name)) return -g_plan.error;
  int fd = recording() ? recorded_open(name, kind) : real().open(name, kind);
  if (fd >= 0) g_fd_names[fd] = name;
  return fd;
}
long f_read(int fd, void* b, unsigned long n) {
  return hit(op_read, fd_name(fd)) ? -g_plan.error : real().read(fd, b, n);
}
long f_write(int fd, const void* b, unsigned long n) {
  if (hit(op_write, fd_name(fd))) return -g_plan.error;
  if (cut_short(n)) {
    g_met = true;
    // A 5-byte write stores 2 bytes, and the caller gets the result of that shorter write rather
    // than an error.
    n /= 2;
  }
  return recording() ? recorded_write(fd, b, n) : real().write(fd, b, n);
}
long f_seek(int fd, long o, int e) {
  return hit(op_seek, fd_name(fd)) ? -g_plan.error : real().seek(fd, o, e);
}
int f_truncate(int fd, long l) {
  if (hit(op_truncate, fd_name(fd))) return -g_plan.error;
  return recording() ? recorded_truncate(fd, l) : real().truncate(fd, l);
}
int f_sync(int fd) {
  const std::string name = fd_name(fd);
  if (hit(op_sync, name)) return -g_plan.error;
  // Reports success without syncing, and the disk record does not see the sync either. A
  // `skip_sync_nth` of 0 skips every sync of that name, 2 only the second.
  if (!g_plan.skip_sync.empty() && name == g_plan.skip_sync &&
      (g_plan.skip_sync_nth == 0 || ++g_skipped_name_syncs == g_plan.skip_sync_nth))
    return 0;
  return recording() ? recorded_sync(fd) : real().sync(fd);
}
int f_writeback(int fd, long offset, long length) {
  return hit(op_writeback, fd_name(fd)) ? -g_plan.error
                                        : real().start_writeback(fd, offset, length);
}
int f_close(int fd) {
  // Fetched before the entry is erased, since `hit` needs it for the log and for `only_on`.
  std::string name = fd_name(fd);
  g_fd_names.erase(fd);
  const bool fails = hit(op_close, name);
  // A failed close loses the descriptor all the same, as after a failed close(2).
  int r = recording() ? recorded_close(fd) : real().close(fd);
  return fails ? -g_plan.error : r;
}
int f_rename(const char* a, const char* b) {
  // Both paths form one name joined by a space, so an `only_on` for a rename or link has to be
  // written the same way.
  if (hit(op_rename, std::string(a) + " " + b)) return -g_plan.error;
  return recording() ? recorded_rename(a, b) : real().rename(a, b);
}
int f_unlink(const char* n) {
  if (hit(op_unlink, n)) return -g_plan.error;
  return recording() ? recorded_unlink(n) : real().unlink(n);
}
int f_chdir(const char* d) {
  if (hit(op_chdir, d)) return -g_plan.error;
  return recording() ? recorded_chdir(d) : real().chdir(d);
}
int f_list(const char* d, void (*each)(void*, const char*, bool), void* c) {
  return hit(op_list, d) ? -g_plan.error : real().list_directory(d, each, c);
}

int f_link(const char* a, const char* b) {
  if (hit(op_link, std::string(a) + " " + b)) return -g_plan.error;
  // Applies to every link call whatever `nth` says, and does not set `g_met`.
  if (g_plan.link_error) return -g_plan.link_error;
  return recording() ? recorded_link(a, b) : real().link(a, b);
}
int f_lock(const char* d, long wait_ms) {
  return hit(op_lock, d) ? -g_plan.error : real().lock_directory(d, wait_ms);
}
int f_unlock(int handle) {
  return real().unlock_directory(handle);
}
int f_scratch(const char* prefix, char* path, unsigned long capacity) {
  if (hit(op_scratch, prefix)) {
    // A failed call leaves an empty path, unless the buffer has no room even for the terminator.
    if (capacity > 0) path[0] = '\0';
    return -g_plan.error;
  }
  return real().make_scratch_directory(prefix, path, capacity);
}
int f_rmdir(const char* d) {
  return hit(op_rmdir, d) ? -g_plan.error : real().remove_directory(d);
}
int f_mtime(const char* name, long long* seconds) {
  return hit(op_mtime, name) ? -g_plan.error : real().modified_time(name, seconds);
}
long long f_clock() {
  return real().clock();
}
int f_check(const char* n) {
  return hit(op_check, n) ? -g_plan.error : real().check_replaceable(n);
}

int f_permissions(const char* n, file_permissions* out) {
  return hit(op_permissions, n) ? -g_plan.error : real().permissions(n, out);
}
int f_set_mode(int fd, unsigned mode) {
  return hit(op_set_mode, fd_name(fd)) ? -g_plan.error : real().set_mode(fd, mode);
}
int f_set_owner(int fd, long long owner, long long group) {
  return hit(op_set_owner, fd_name(fd)) ? -g_plan.error : real().set_owner(fd, owner, group);
}

}  // namespace

const char* operation_name(fs_operation op) {
  // Indexed by the operation's value, so the order has to follow `fs_operation`.
  static const char* const kNames[] = {
      "open",    "read",   "write", "seek",  "truncate",    "sync",     "close",
      "rename",  "unlink", "chdir", "list",  "writeback",   "link",     "lock",
      "scratch", "rmdir",  "mtime", "check", "permissions", "set_mode", "set_owner"};
  return op < op_count_of_operations ? kNames[op] : "?";
}

void install_fault_seam(const fault_plan& plan) {
  g_plan = plan;
  for (long& c : g_counts) c = 0;
  g_log.clear();
  g_fd_names.clear();
  g_met = false;
  g_signal_unwatched = false;
  g_skipped_name_syncs = 0;
  g_counts_on_name = 0;
  if (plan.power_cut)
    start_disk_record();
  else
    stop_disk_record();
  // Filled by position: several wrappers share a signature, such as `f_unlink` and `f_chdir`, so
  // swapping them would still compile.
  fs = file_system{f_open,      f_read,  f_write,       f_seek,     f_truncate, f_sync,
                   f_writeback, f_close, f_rename,      f_unlink,   f_chdir,    f_list,
                   f_link,      f_lock,  f_unlock,      f_scratch,  f_rmdir,    f_mtime,
                   f_clock,     f_check, f_permissions, f_set_mode, f_set_owner};
}

// Counts, log and flags are left as they are, so they can still be read until the next install.
void remove_fault_seam() {
  stop_disk_record();
  fs = real_file_system();
}

long call_count(fs_operation op) {
  return g_counts[op];
}
const std::vector<fs_call>& call_log() {
  return g_log;
}
// Lets a test tell a plan that struck from one whose call never came.
bool fault_met() {
  return g_met;
}
bool signal_unwatched() {
  return g_signal_unwatched;
}
