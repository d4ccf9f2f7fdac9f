/*
 * Holds no state itself; each module clears its own, the channels first.
 */
#include "core_state.h"

#include "channel.h"
#include "failure.h"
#include "name_index.h"
#include "run_lock.h"

void reset_core_state() {
  abandon_all_channels();
  release_run_lock();
  forget_directory_listing();
  name_current_directory(".");
  at_statement(0);
}
