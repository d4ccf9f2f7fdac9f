#include "core_state.h"

#include "channel.h"
#include "failure.h"
#include "name_index.h"

void reset_core_state() {
  abandon_all_channels();
  forget_directory_listing();
  at_statement(0);
}
