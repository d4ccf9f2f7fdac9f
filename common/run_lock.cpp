#include "run_lock.h"

#include <cerrno>
#include <string>
#include <thread>

#include "failure.h"
#include "file_system.h"
#include "name_index.h"

namespace {

int g_lock = -1;  // the handle of the lock this run holds, or -1
std::chrono::milliseconds g_patience = kRunLockPatience;

// Between two tries: short enough that a waiting run starts soon after the other ends.
constexpr std::chrono::milliseconds kRetryPause{50};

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
  const auto give_up_at = std::chrono::steady_clock::now() + g_patience;
  for (;;) {
    int r = fs.try_lock_directory(".");
    if (r >= 0) {
      g_lock = r;
      return;
    }
    if (r != -EAGAIN) fail_system_on(-r, current_directory_name());
    if (std::chrono::steady_clock::now() >= give_up_at)
      fail_described(kPermissionDenied, current_directory_name(),
                     "the run lock was held by another run for " + patience_text());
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
