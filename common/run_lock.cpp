#include "run_lock.h"

#include <cerrno>
#include <thread>

#include "failure.h"
#include "file_system.h"

namespace {

int g_lock = -1;  // the handle of the lock this run holds, or -1
std::chrono::milliseconds g_patience = kRunLockPatience;

// Between two tries: short enough that a waiting run starts soon after the other ends.
constexpr std::chrono::milliseconds kRetryPause{50};

}  // namespace

void take_run_lock() {
  if (g_lock >= 0) return;
  const auto give_up_at = std::chrono::steady_clock::now() + g_patience;
  for (;;) {
    int r = fs.try_lock_directory(".");
    if (r >= 0) {
      g_lock = r;
      return;
    }
    if (r != -EAGAIN) fail(failure_from_system_error(-r));
    if (std::chrono::steady_clock::now() >= give_up_at) fail(kPermissionDenied);
    std::this_thread::sleep_for(kRetryPause);
  }
}

void release_run_lock() {
  if (g_lock < 0) return;
  fs.unlock_directory(g_lock);
  g_lock = -1;
}

void set_run_lock_patience(std::chrono::milliseconds patience) {
  g_patience = patience;
}
