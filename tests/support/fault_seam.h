// fault_seam.h: a file-system table for tests that counts every call, logs it, and can put one
// fault at a chosen call: the Nth call of one operation fails with an error number (or it and
// every later call of that operation do, as on a disk that stays broken), a write stores only
// half its bytes, or the process ends there at once (what was written so far stays in the
// system's cache, nothing more is written). For a power cut the seam also keeps what the run
// has not yet brought to the disk (power_cut.h), so the test can ask what the disk may show.
#pragma once

#include <string>
#include <vector>

enum fs_operation {
  op_open,
  op_read,
  op_write,
  op_seek,
  op_truncate,
  op_sync,
  op_close,
  op_rename,
  op_unlink,
  op_chdir,
  op_list,
  op_writeback,
  op_link,
  op_lock,
  op_scratch,  // make_scratch_directory
  op_rmdir,
  op_mtime,  // modified_time
  op_check,  // check_replaceable
  op_permissions,
  op_set_mode,
  op_set_owner,
  op_count_of_operations
};

const char* operation_name(fs_operation op);

struct fault_plan {
  fs_operation op = op_open;
  long nth = 0;              // 1-based; 0 puts no fault
  int error = 0;             // errno value the call fails with
  bool crash = false;        // end the process at that call instead (exit status kCrashStatus)
  bool persistent = false;   // the nth call and every later one of `op` fail with `error`
  bool short_write = false;  // the nth write (op_write) stores the first half of its bytes
                             // and returns that count, as write(2) does on a full disk
  // Set: the seam keeps what is not yet on the disk, and at the nth call, before making it,
  // calls `power_cut`, then ends the process with kCrashStatus should it return.
  void (*power_cut)() = nullptr;
  // A sync of a file opened under this name ("." for the directory) answers success and does
  // nothing, as if the program lacked that sync. Empty: every sync is made.
  std::string skip_sync = "";
  long skip_sync_nth = 0;  // with skip_sync: only its nth sync (1-based) is skipped; 0 every one
  // Set: `nth` counts only the calls of `op` on the file of this name (as fs_call names it);
  // not with short_write.
  std::string only_on = "";
  // Set: every link fails with this error number, as on a file system that makes no second
  // names (EPERM: a FAT stick, or Linux's fs.protected_hardlinks).
  int link_error = 0;
  // Set: at the nth call the process is sent this signal (SIGTERM: a service stopped), and the
  // call is then made as usual. The signal is sent only while the program has a handler for it;
  // otherwise the fault counts as not met and signal_unwatched() tells why.
  int signal = 0;
};

constexpr int kCrashStatus = 99;

struct fs_call {
  fs_operation op;
  std::string name;  // file or directory the call concerns ("" when unknown)
};

// Puts the counting table in place (with `plan`, if it names a fault). Counts start at zero.
void install_fault_seam(const fault_plan& plan = {});
// Puts the real table back.
void remove_fault_seam();
// Calls of `op` since install.
long call_count(fs_operation op);
// Every call since install, in order.
const std::vector<fs_call>& call_log();
// True when the planned fault has been met.
bool fault_met();
// True when a planned signal found the program without a handler for it, and was not sent.
bool signal_unwatched();
