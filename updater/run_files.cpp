#include "run_files.h"

#include "file_ops.h"
#include "unread_lines.h"

run_files files_in(const Text& scratch_directory) {
  run_files files;
  if (scratch_directory.empty()) return files;
  for (Text* name : {&files.log, &files.new_lookup, &files.unread_lines})
    *name = scratch_directory + "/" + *name;
  files.scratch = true;
  return files;
}

void remove_crash_leftovers(const run_files& files) {
  if (files.scratch) return;
  remove_file_if_present(files.new_backup);
  remove_file_if_present(files.log_rewrite);
  remove_unread_lines_left_over(files);
}

void make_harvest_file(const run_files& files, int channel) {
  if (!harvest_to_read(files)) return;  // a run creates it empty
  // Opening for append writes nothing by itself and never cuts the file, so it keeps its bytes
  // and its time.
  open_file("LOOKUP.IN", mode_append, channel);
  close_file(channel);
}

bool harvest_to_read(const run_files& files) {
  return !files.scratch || file_present("LOOKUP.IN");
}

void look_as_a_run_opens(const run_files& files, const Text& name, channel_mode mode, int channel) {
  if (!files.scratch) return;
  if (mode != mode_input && !file_present(name)) return;
  if (mode == mode_output) {
    // A run deletes the file and makes a new one: what it could meet is looked at, not done.
    check_removable(name);
    return;
  }
  open_file(name, mode, channel);
  abandon_channel(channel);
}

std::optional<kept_file_end> keep_log_end(const run_files& files) {
  if (files.scratch) return std::nullopt;
  return keep_file_end(files.log);
}

void sync_written_file(const run_files& files, int channel) {
  if (!files.scratch) sync_file(channel);
}
