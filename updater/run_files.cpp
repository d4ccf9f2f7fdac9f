#include "run_files.h"

#include "file_ops.h"

bool open_station_file(const run_files& files, const Text& name, channel_mode mode, int channel) {
  if (files.dry_run && mode != mode_input && !file_present(name)) return false;
  if (files.dry_run && mode == mode_output) {
    // A run deletes the file and makes a new one: what it could meet is looked at, not done.
    check_removable(name);
    return false;
  }
  open_file(name, mode, channel);
  if (!files.dry_run) return true;
  abandon_channel(channel);
  return false;
}
