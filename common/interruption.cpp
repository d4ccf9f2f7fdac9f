/*
 * Holds one process-wide mark that a handler sets and the run polls at its safe points, where a
 * set mark becomes a failure that ends the run.
 */
#include "interruption.h"

#include <atomic>
#include <string>

#include "failure.h"

namespace {

// Set from a signal handler (or, on Windows, the console's handler thread): a lock-free atomic
// is safe in both.
std::atomic<int> g_request{interrupted_by_nothing};
static_assert(std::atomic<int>::is_always_lock_free);

}  // namespace

void watch_for_interruptions() {
  // Cleared before the handlers go in; in the other order, a request arriving between the two
  // steps would be wiped.
  g_request.store(interrupted_by_nothing);
  console_watch_interruptions(true);
}

void stop_watching_for_interruptions() {
  // The mark is left set because the frame reads it after this call to report a late request.
  console_watch_interruptions(false);
}

void mark_interruption(interruption_kind kind) {
  int none = interrupted_by_nothing;
  // Swaps only while the mark is 0: after SIGINT (1), a SIGTERM (2) changes nothing.
  g_request.compare_exchange_strong(none, kind);
}

interruption_kind interruption_requested() {
  // Relaxed order is enough, as no other data is published through the mark.
  return static_cast<interruption_kind>(g_request.load(std::memory_order_relaxed));
}

const char* interruption_name(interruption_kind kind) {
  switch (kind) {
    case interrupted_by_nothing:
      break;
    case interrupted_by_sigint:
      return "SIGINT";
    case interrupted_by_sigterm:
      return "SIGTERM";
    case interrupted_by_sighup:
      return "SIGHUP";
    case interrupted_by_ctrl_c:
      return "Ctrl-C";
    case interrupted_by_ctrl_break:
      return "Ctrl-Break";
    case interrupted_by_console_close:
      return "closing the console window";
    case interrupted_by_shutdown:
      return "the system shutting down";
  }
  return "nothing";
}

void stop_if_interrupted() {
  const interruption_kind kind = interruption_requested();
  if (kind == interrupted_by_nothing) return;
  fail_described(kInterrupted, "", std::string("interrupted by ") + interruption_name(kind));
}
