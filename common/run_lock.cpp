#include "run_lock.h"

#include <cerrno>
#include <string>

#include "console.h"
#include "failure.h"
#include "file_system.h"
#include "interruption.h"
#include "name_index.h"

namespace {

int g_lock = -1;  // the handle of the lock this run holds, or -1
std::chrono::milliseconds g_patience = kRunLockPatience;

// How long the run waited, for the failure: "10 minutes", "1 minute", "250 ms".
std::string patience_text() {
  const long long ms = g_patience.count();
  if (ms % 60000 == 0) return std::to_string(ms / 60000) + (ms == 60000 ? " minute" : " minutes");
  if (ms % 1000 == 0) return std::to_string(ms / 1000) + (ms == 1000 ? " second" : " seconds");
  return std::to_string(ms) + " ms";
}

}  // namespace

void take_run_lock() {
  if (g_lock >= 0) return;
  int r = fs.lock_directory(".", 0);
  if (r == -EAGAIN) {
    // Another run holds the station: wait in the system's queue for it, saying so to a sysop
    // who watches.
    console_note("waiting for another run in " + current_directory_name() + " ...");
    r = fs.lock_directory(".", static_cast<long>(g_patience.count()));
  }
  if (r == -EINTR) stop_if_interrupted();
  if (r == -EAGAIN)
    fail_described(kPermissionDenied, current_directory_name(),
                   "the run lock was held by another run for " + patience_text());
  if (r < 0) fail_system_on(-r, current_directory_name());
  g_lock = r;
}

void release_run_lock() {
  if (g_lock < 0) return;
  fs.unlock_directory(g_lock);
  g_lock = -1;
}

void set_run_lock_patience(std::chrono::milliseconds patience) {
  g_patience = patience;
}
